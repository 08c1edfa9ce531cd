/*
 * Makes game code throw from a routine, an update, a tween, a delayed task, a trigger and a click
 * listener, and checks the exact error lines while the frames run on. One component fails on
 * demand, and a second one on another object counts frames as the witness. SetUp builds both, then
 * a table of cases arms one failure at a time on a freshly reset engine. engine::DataError is the
 * exception to the rule: it has to leave the frame and reach the caller.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/DataError.h"
#include "engine/physics/Collider.h"
#include "engine/time/DelayedTasks.h"
#include "engine/time/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "engine/ui/Widgets.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;

// Game code that fails in the ways each case picks.
class Thrower : public engine::ComponentOf<Thrower> {
  public:
    static constexpr const char* kTypeName = "Thrower";
    // Off at first, so that SetUp's starting frame passes without an error; a case turns one on
    // afterwards.
    bool throwInUpdate = false;
    bool throwOnTrigger = false;
    bool flag = false;
    int updates = 0;

    // Like a fear routine that finds no marker: the flag is set, then it fails.
    engine::Routine Fear() {
        flag = true;
        // This wait has to run out within the five frames a case gets, or no error line would
        // appear.
        co_await engine::WaitForSeconds(0.05);
        throw std::runtime_error("no markers");
    }
    engine::Routine BadData() {
        co_await engine::NextFrame{};
        throw engine::DataError("data/levels.json", "$.x", "bad");
    }
    void OnTriggerEnter(engine::Collider&) override {
        if (throwOnTrigger) throw std::runtime_error("trigger failed");
    }

  protected:
    void Update() override {
        // Counted before the throw, so that failed calls are counted too.
        ++updates;
        if (throwInUpdate) throw std::runtime_error("update failed");
    }
};

// Keeps count of frames, to show the frame went on past the failure.
class Ticker : public engine::ComponentOf<Ticker> {
  public:
    static constexpr const char* kTypeName = "Ticker";
    int updates = 0;
    int lateUpdates = 0;

  protected:
    void Update() override { ++updates; }
    // Shows that the frame got past the update stage, where Thrower fails.
    void LateUpdate() override { ++lateUpdates; }
};

class CallbackErrorTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* town = Spawn("Town");
        auto person = GameObject::Create("Townsperson");
        thrower = person->AddComponent<Thrower>();
        // The parent puts "Town/" in front of the name in the expected error lines.
        person->transform().SetParent(&town->transform(), false);
        ticker = Spawn("Clock")->AddComponent<Ticker>();
        Frames(1);  // everything started
    }

  public:
    // Public because the case lambdas reach these through a CallbackErrorTest&, which a TEST_F
    // body, being a derived class, may not do with protected members. Each SetUp points them at
    // new components.
    Thrower* thrower = nullptr;
    Ticker* ticker = nullptr;
};

TEST_F(CallbackErrorTest, AThrowingCallEndsAloneWithOneLineAndTheFrameGoesOn) {
    struct Case {
        const char* what;
        std::function<void(CallbackErrorTest&)> arrange;
        std::string line;
        // How often the line is expected over five frames: 5 for an update that throws in each of
        // them, 1 where the failure ends the work or the event comes once.
        int lines;
        std::function<void(CallbackErrorTest&)> after;
    };
    const Case cases[] = {
        {"routine", [](CallbackErrorTest& t) { t.thrower->StartRoutine(t.thrower->Fear()); },
         R"(error in routine of "Town/Townsperson" (Thrower): no markers)", 1,
         [](CallbackErrorTest& t) {
             EXPECT_TRUE(t.thrower->flag) << "what the routine did before stays done";
             EXPECT_EQ(engine::Routines::Count(), 0u) << "the routine has ended";
         }},
        {"update callback", [](CallbackErrorTest& t) { t.thrower->throwInUpdate = true; },
         R"(error in Update of "Town/Townsperson" (Thrower): update failed)", 5,
         [](CallbackErrorTest& t) { EXPECT_GE(t.thrower->updates, 2) << "called every frame"; }},
        {"tween callback",
         [](CallbackErrorTest& t) {
             // The target supplies the path and component in the error line. The tween is dropped
             // at its first throw, hence one line and not one per frame.
             engine::Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f)
                 .SetTarget(*t.thrower)
                 .OnUpdate([] { throw std::runtime_error("tween failed"); })
                 .OnComplete([] { ADD_FAILURE() << "a failed tween never completes"; });
         },
         R"(error in tween of "Town/Townsperson" (Thrower): tween failed)", 1,
         [](CallbackErrorTest&) { EXPECT_EQ(engine::Tweens::ActiveCount(), 0); }},
        {"delayed task",
         [](CallbackErrorTest& t) {
             // No object owns a delayed task, so its line carries no path.
             engine::DelayedTasks::After(0, [] { throw std::runtime_error("task failed"); });
             engine::DelayedTasks::After(0, [&t] { t.thrower->flag = true; });
         },
         "error in delayed task: task failed", 1,
         [](CallbackErrorTest& t) { EXPECT_TRUE(t.thrower->flag) << "the next task ran"; }},
        {"trigger callback",
         [](CallbackErrorTest& t) {
             t.thrower->throwOnTrigger = true;
             // Neither object has been moved, and the spheres must overlap where they stand for
             // the enter callback to come.
             t.thrower->gameObject().AddComponent<engine::SphereCollider>()->isTrigger = true;
             t.ticker->gameObject().AddComponent<engine::SphereCollider>();
         },
         R"(error in OnTriggerEnter of "Town/Townsperson" (Thrower): trigger failed)", 1,
         [](CallbackErrorTest&) {}},
        {"click listener",
         [](CallbackErrorTest& t) {
             auto* button = t.thrower->gameObject().AddComponent<engine::Button>();
             // The line names Button, which holds the listeners, and not Thrower.
             button->onClick.AddListener([] { throw std::runtime_error("click failed"); });
             button->onClick.AddListener([&t] { t.thrower->flag = true; });
             engine::UI::Click(*button);
         },
         R"(error in click listener of "Town/Townsperson" (Button): click failed)", 1,
         [](CallbackErrorTest& t) { EXPECT_TRUE(t.thrower->flag) << "the next listener ran"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the last case's objects, flags and counts; the old pointers must not be used until
        // SetUp has replaced them.
        engine::Engine::Reset();
        SetUp();
        const int ticksBefore = ticker->updates;
        c.arrange(*this);
        Frames(5);
        EXPECT_EQ(TakeErrorLines(), std::vector<std::string>(c.lines, c.line));
        EXPECT_EQ(ticker->updates, ticksBefore + 5) << "every frame ran to its end";
        // One starting value serves both counters, since they are equal after a whole frame.
        EXPECT_EQ(ticker->lateUpdates, ticksBefore + 5);
        c.after(*this);
    }
}

TEST_F(CallbackErrorTest, BadDataThrownInGameCodeEndsTheRun) {
    thrower->StartRoutine(thrower->BadData());
    // The routine waits for the next frame first, so the throw comes out of Frames and not out of
    // StartRoutine.
    EXPECT_THROW(Frames(2), engine::DataError);
    EXPECT_TRUE(TakeErrorLines().empty()) << "reported by the app, not as a game-code error";
}

}  // namespace
