#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/PhysicsFixture.h"

namespace {

using engine::Vec3;
using physicstest::ContactLog;
using physicstest::PhysicsTest;
using Calls = std::vector<std::string>;

// Hears a trigger's enters and exits, not its stays (as most game components do): once the
// first stay has reached the empty default, the pair's stays are no longer sent.
struct EnterExitLog : engine::ComponentOf<EnterExitLog> {
    static constexpr const char* kTypeName = "EnterExitLog";
    Calls calls;
    void OnTriggerEnter(engine::Collider& o) override {
        calls.push_back("TriggerEnter:" + o.gameObject().name);
    }
    void OnTriggerExit(engine::Collider& o) override {
        calls.push_back("TriggerExit:" + o.gameObject().name);
    }
};

// A trigger pair that has touched for a while with nobody hearing its stays still reports
// its exit at the step it parts, however it parts, and its stays to a listener who joins.
class UnheardStayTest : public PhysicsTest {};

TEST_F(UnheardStayTest, ALongUnheardTouchStillEndsWithAnExitAndIsHeardByANewListener) {
    struct Case {
        const char* what;
        // Changes the scene once the pair has touched unheard for a while; returns the calls
        // the zone's log should then have after one more frame.
        std::function<Calls(engine::SphereCollider& zone, engine::SphereCollider& ball)> change;
        int frames = 1;  // until the calls are in (a destroyed object leaves at the frame's end)
    };
    const Case cases[] = {
        {"the ball steps off past the rim, its box still overlapping the zone's",
         [](engine::SphereCollider&, engine::SphereCollider& ball) {
             ball.transform().SetPosition({0.9f, 0.9f, 0});  // 1.27 from the centre; reach 1.2
             return Calls{"TriggerEnter:Ball", "TriggerExit:Ball"};
         }},
        {"the ball jumps a little way off, its box apart from the zone's",
         [](engine::SphereCollider&, engine::SphereCollider& ball) {
             ball.transform().SetPosition({1.4f, 0, 0});
             return Calls{"TriggerEnter:Ball", "TriggerExit:Ball"};
         }},
        {"the ball jumps far away",
         [](engine::SphereCollider&, engine::SphereCollider& ball) {
             ball.transform().SetPosition({40, 0, 0});
             return Calls{"TriggerEnter:Ball", "TriggerExit:Ball"};
         }},
        {"the zone shrinks off the ball",
         [](engine::SphereCollider& zone, engine::SphereCollider&) {
             zone.radius = 0.05f;
             return Calls{"TriggerEnter:Ball", "TriggerExit:Ball"};
         }},
        {"the zone grows, still around the ball",
         [](engine::SphereCollider& zone, engine::SphereCollider&) {
             zone.radius = 2;
             return Calls{"TriggerEnter:Ball"};
         }},
        {"the ball moves within the zone",
         [](engine::SphereCollider&, engine::SphereCollider& ball) {
             ball.transform().SetPosition({-0.5f, 0.2f, 0});
             return Calls{"TriggerEnter:Ball"};
         }},
        {"the ball is destroyed",
         [](engine::SphereCollider&, engine::SphereCollider& ball) {
             engine::Destroy(&ball.gameObject());
             return Calls{"TriggerEnter:Ball", "TriggerExit:Ball"};
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Reset();
        SetUp();
        auto* zone = Sphere("Zone", {0, 0, 0}, 1.0f, true);
        auto* log = zone->gameObject().AddComponent<EnterExitLog>();
        auto* ball = Sphere("Ball", {0.3f, 0, 0}, 0.2f);
        Frames(30);  // standing, then walking in place: moving by a hair keeps the pair awake
        for (int i = 0; i < 30; ++i) {
            ball->transform().SetPosition({i % 2 ? 0.3f : 0.302f, 0, 0});
            Frames(1);
        }
        ASSERT_EQ(log->calls, Calls{"TriggerEnter:Ball"});
        const Calls expected = c.change(*zone, *ball);
        Frames(c.frames);
        EXPECT_EQ(log->calls, expected);
        Frames(5);
        EXPECT_EQ(log->calls, expected) << "nothing more afterwards";
    }
}

TEST_F(UnheardStayTest, AListenerJoiningALongUnheardTouchHearsItsStays) {
    for (bool still : {true, false}) {
        SCOPED_TRACE(still ? "both standing still" : "the ball moving within the zone");
        engine::Engine::Reset();
        SetUp();
        auto* zone = Sphere("Zone", {0, 0, 0}, 1.0f, true);
        zone->gameObject().AddComponent<EnterExitLog>();
        auto* ball = Sphere("Ball", {0.3f, 0, 0}, 0.2f);
        const auto frame = [&](int i) {
            if (!still) ball->transform().SetPosition({i % 2 ? 0.3f : 0.302f, 0, 0});
            Frames(1);
        };
        for (int i = 0; i < 60; ++i) frame(i);
        auto* listener = ball->gameObject().AddComponent<ContactLog>();
        for (int i = 0; i < 10; ++i) frame(i);
        EXPECT_EQ(listener->triggerStays, 10);
        EXPECT_TRUE(listener->calls.empty()) << "no second enter";
    }
}

}  // namespace
