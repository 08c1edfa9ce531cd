// What a shot does once the sight has found its target.

#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "tests/game/hero/HeroFixture.h"

namespace {

using Brakvale::GameData;
using testsupport::BlowRecorder;
using testsupport::kDt;
using testsupport::TraceRecord;

// Adds filled pools and a started game to the hero stage, so that each test only has to place a
// target and hold the pointer.
class HeroShotTest : public testsupport::HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        // The base SetUp must run first: it loads the prefabs that the pools are instantiated from
        // and resets GameData, which would drop bullets added earlier.
        FillPools();
        Start();
    }
    // Holds until the first shot leaves (at most 2 s); false when none did.
    bool HoldUntilShot(const testsupport::TraceCollector& trace) {
        // One press is followed by a move queued after each frame, which keeps the pointer held.
        // It returns within the frame in which the shot appears, so callers can read Time::Now()
        // as the firing time. The pointer is still held on return, and callers that want no second
        // shot queue a release.
        pointer->Press(640, 360);
        for (int i = 0; i < 120; ++i) {
            Frames(1);
            if (!trace.Of("shot").empty()) return true;
            pointer->Move(640, 360);
        }
        return false;
    }
    // The point where the sight meets the front face of a box `size` wide at `distance`.
    engine::Vec3 FrontFace(float distance, float size = 2.0f) const {
        // The box is centred at the distance, so its near face is half a size closer: a box of 2
        // at 40 is met at 39.
        return SightOrigin() + SightDirection() * (distance - size / 2);
    }
    static std::size_t Pool(const std::shared_ptr<GameData::BulletQueue>& q) { return q->size(); }
};

// Each case puts one tagged box on the sight line, fires at most once and lets the bullet land. It
// then compares the shot record, the raised hit event and the recorded blows. Tags that are no
// target must leave neither a shot nor an event, and explosives are blown directly without a hit
// event.
TEST_F(HeroShotTest, TheTagOfTheFirstColliderHitDecidesWhatTheShotDelivers) {
    struct Case {
        std::string tag;
        const char* target;  // shot record, "" for no shot
        const char* event;   // hit event raised on arrival, "" for none
        bool blows;          // Blow called on the explosive
    } cases[] = {
        {"EnemyPart", "enemyPart", "EnemyEventBus.HitEnemyPart", false},
        {"Enemy", "enemy", "EnemyEventBus.HitEnemyTors", false},
        {"Dynamite", "dynamite", "", true},
        {"GasBallon", "gasBalloon", "", true},
        {"Neutral", "", "", false},
        {"Untagged", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Numbering restarts for each case, so that the enemy made by Target is number 0 again.
        Brakvale::ActorIds::Reset();
        auto* target = Target(c.tag, 40);
        testsupport::TraceCollector trace;
        bool shot = HoldUntilShot(trace);
        pointer->Release();
        pointer->Idle(60);
        Frames(60);  // the flight (0.4 s) and more
        auto hits = trace.Events();
        // An empty string has the terminator as its first character, so this is the branch for
        // tags that give no shot.
        if (!*c.target) {
            EXPECT_FALSE(shot);
            EXPECT_TRUE(hits.empty());
        } else {
            ASSERT_TRUE(shot);
            auto shots = trace.Of("shot");
            ASSERT_EQ(shots.size(), 1u);
            EXPECT_EQ(Brakvale::FireTargetTypeName(shots[0].shot.target), std::string(c.target));
            // Ids in the order made: the target's own view or its carrier is enemy 0.
            if (c.tag != "GasBallon") {
                EXPECT_EQ(shots[0].shot.enemy, 0);
            }
            if (*c.event) {
                ASSERT_EQ(hits.size(), 1u);
                EXPECT_EQ(hits[0].name, c.event);
                EXPECT_EQ(hits[0].Int("enemy"), 0);
            } else {
                EXPECT_TRUE(hits.empty());
            }
            if (c.tag == "EnemyPart") {
                EXPECT_EQ(hits[0].Text("part"), "head");
                testsupport::ExpectNear(std::get<engine::Vec3>(hits[0].args.at("point")),
                                        FrontFace(40), 1e-3f);
            }
        }
        // Only the dynamite and balloon targets carry a recorder; for the other tags the lookup
        // gives null and the block is skipped.
        if (auto* rec = target->GetComponent<BlowRecorder>()) {
            ASSERT_EQ(rec->blows.size(), c.blows ? 1u : 0u);
            if (c.blows) testsupport::ExpectNear(rec->blows[0], FrontFace(40), 1e-3f);
        }
        // The box must be gone before the next case, or it would stay in the sight line and be hit
        // instead.
        engine::Destroy(target);
        Frames(1);
    }
}

TEST_F(HeroShotTest, OnlyTheFirstColliderAlongTheSightCounts) {
    struct Case {
        const char* near;
        const char* far;
        std::size_t shots;
    } cases[] = {
        {"Untagged", "Enemy", 0},   // an untagged wall hides the enemy behind it
        {"Enemy", "GasBallon", 1},  // a body in front of a balloon takes the shot
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.near);
        auto* front = Target(c.near, 20);
        auto* back = Target(c.far, 40);
        testsupport::TraceCollector trace;
        HoldUntilShot(trace);
        pointer->Release();
        pointer->Idle(60);
        Frames(60);
        EXPECT_EQ(trace.Of("shot").size(), c.shots);
        if (c.shots) {
            EXPECT_EQ(trace.Of("shot")[0].shot.target, Brakvale::FireTargetType::enemy);
            EXPECT_EQ(trace.Events("EnemyEventBus.HitEnemyTors").size(), 1u);
            // The back target has a recorder here because the one case that expects a shot places
            // a balloon behind the enemy.
            EXPECT_TRUE(back->GetComponent<BlowRecorder>()->blows.empty());
        }
        engine::Destroy(front);
        engine::Destroy(back);
        Frames(1);
    }
}

TEST_F(HeroShotTest, TheBulletFliesAtOneHundredUnitsAndTheHitEffectShowsForOneSecond) {
    Target("Enemy", 50);
    auto& data = GameData::Instance();
    // Both handles are taken before firing, while the objects are still at the front of their
    // queues, because a shot removes them.
    auto firstBullet = data.Bullets()->front();
    auto firstEffect = data.BulletHitEffects()->front();
    testsupport::TraceCollector trace;
    ASSERT_TRUE(HoldUntilShot(trace));
    double fired = engine::Time::Now();
    engine::Vec3 muzzle = view->firePos->position();

    // In flight: the bullet is out of its pool and live; the effect waits, hidden, at the hit.
    EXPECT_EQ(Pool(data.Bullets()), kBullets - 1u);
    EXPECT_EQ(data.BulletHitEffects()->size(), kEffects - 1u);
    EXPECT_TRUE(firstBullet->gameObject().activeSelf());
    EXPECT_FALSE(firstEffect->activeSelf());
    testsupport::ExpectNear(firstEffect->transform().position(), FrontFace(50), 1e-3f);

    pointer->Release();
    pointer->Idle(200);
    double arrived = -1, effectGone = -1;
    // A flight of about half a second and one second of effect fit well within 2.5 s, and the 200
    // idle frames queued above outlast the loop.
    while (engine::Time::Now() < fired + 2.5) {
        Frames(1);
        if (arrived < 0 && !trace.Events("EnemyEventBus.HitEnemyTors").empty()) {
            arrived = engine::Time::Now();
            EXPECT_TRUE(firstEffect->activeSelf());
            EXPECT_FALSE(firstBullet->gameObject().activeSelf());
            EXPECT_EQ(data.Bullets()->back(), firstBullet) << "back of the queue";
        }
        // The effect is also hidden during the flight, so its end counts only after the arrival
        // has been seen.
        if (arrived > 0 && effectGone < 0 && !firstEffect->activeSelf())
            effectGone = engine::Time::Now();
    }
    // The bullet ends 0.05 beyond the hit point.
    double flight = (engine::Distance(muzzle, FrontFace(50)) + 0.05) / 100.0;
    EXPECT_NEAR(arrived - fired, flight, kDt + 1e-6);
    EXPECT_NEAR(effectGone - arrived, 1.0, kDt + 1e-6);
    EXPECT_EQ(data.BulletHitEffects()->size(), static_cast<std::size_t>(kEffects));
    EXPECT_EQ(data.BulletHitEffects()->back(), firstEffect);
}

TEST_F(HeroShotTest, ConsecutiveShotsTakeTheBulletsInTurn) {
    Target("Enemy", 30);
    // The queue order is copied before any shot, as firing and returning bullets rearrange the
    // queue.
    std::vector<Brakvale::Bullet*> order;
    for (auto& b : *GameData::Instance().Bullets()) order.push_back(b.Get());
    testsupport::TraceCollector trace;
    std::vector<Brakvale::Bullet*> used;
    pointer->Press(640, 360);
    for (int i = 0; i < 60 * 5 && used.size() < 4; ++i) {
        std::size_t before = trace.Of("shot").size();
        Frames(1);
        pointer->Move(640, 360);
        if (trace.Of("shot").size() > before) {
            // Collects whatever bullet is live in the frame of a new shot. That is a single one,
            // because a flight of about 0.3 s ends well before the next shot, a second later.
            for (auto& b : order)
                if (b->gameObject().activeSelf()) used.push_back(b);
        }
    }
    ASSERT_EQ(used.size(), 4u);
    EXPECT_EQ(used[0], order[0]);
    EXPECT_EQ(used[1], order[1]);
    EXPECT_EQ(used[2], order[2]);
    EXPECT_EQ(used[3], order[0]) << "the first bullet came back to the end of the queue";
}

TEST_F(HeroShotTest, TheFireCameraShakesForATenthOfASecondAfterEachShot) {
    Target("Enemy", 30);
    auto* noise = view->fireCam->GetComponent<engine::CameraNoise>();
    EXPECT_EQ(noise->amplitudeGain, 0.0f);
    testsupport::TraceCollector trace;
    ASSERT_TRUE(HoldUntilShot(trace));
    double fired = engine::Time::Now();
    EXPECT_EQ(noise->amplitudeGain, 0.12f);
    EXPECT_EQ(noise->frequencyGain, 0.5f);
    pointer->Move(640, 360);
    pointer->Move(640, 360);
    pointer->Move(640, 360);
    pointer->Move(640, 360);
    pointer->Move(640, 360);
    double calmAt = -1;
    // Twelve frames are 0.2 s, twice the expected shake, so the loop ends even if the camera never
    // calms. Until then the gain must hold its full value and not fade.
    for (int i = 0; i < 12 && calmAt < 0; ++i) {
        Frames(1);
        if (noise->amplitudeGain == 0.0f && noise->frequencyGain == 0.0f)
            calmAt = engine::Time::Now();
        else
            EXPECT_EQ(noise->amplitudeGain, 0.12f);
    }
    ASSERT_GT(calmAt, 0);
    EXPECT_GE(calmAt - fired, 0.1 - 1e-9);
    EXPECT_LE(calmAt - fired, 0.1 + kDt + 1e-9);
}

TEST_F(HeroShotTest, APartHitCarriesThePointFoundAtFiringWhereverTheEnemyWent) {
    auto* head = Target("EnemyPart", 60);
    testsupport::TraceCollector trace;
    ASSERT_TRUE(HoldUntilShot(trace));
    engine::Vec3 found = FrontFace(60);
    // The head moves away while the bullet is still flying, so the reported point can match only
    // if it was stored at firing and not worked out again on arrival.
    head->transform().SetPosition(head->transform().position() + engine::Vec3{0, 0, 15});
    pointer->Release();
    pointer->Idle(60);
    Frames(60);
    auto hits = trace.Events("EnemyEventBus.HitEnemyPart");
    ASSERT_EQ(hits.size(), 1u);
    testsupport::ExpectNear(std::get<engine::Vec3>(hits[0].args.at("point")), found, 1e-3f);
}

TEST_F(HeroShotTest, ShootingCreatesAndDestroysNoSceneObject) {
    Target("Enemy", 30);
    // One frame runs before the count is taken, so that the objects made during setup and the
    // target belong to the baseline.
    Frames(1);
    std::size_t objects = engine::SceneManager::Instance().ObjectCount();
    testsupport::TraceCollector trace;
    pointer->Press(640, 360);
    for (int i = 0; i < 60 * 4; ++i) {
        Frames(1);
        pointer->Move(640, 360);
        EXPECT_EQ(engine::SceneManager::Instance().ObjectCount(), objects);
    }
    // Shots are slightly more than a second apart, so four seconds hold three of them; a fourth
    // would fall just past the end.
    EXPECT_EQ(trace.Of("shot").size(), 3u);
}

TEST_F(HeroShotTest, AShotInFlightWhenTheSceneGoesAwayDeliversNothing) {
    // At 100 units a second this flight takes about 1.5 s, so the bullet is surely in the air when
    // the scene is unloaded, and the three seconds run below outlast it.
    Target("Enemy", 150);
    testsupport::TraceCollector trace;
    ASSERT_TRUE(HoldUntilShot(trace));
    // A restart: everyone detaches, then the scene's objects are destroyed.
    Brakvale::EventSystem::Instance().MainEvents().Unsubscribe.Raise();
    engine::SceneManager::Instance().UnloadAll();
    RunFor(3);
    EXPECT_TRUE(trace.Events("EnemyEventBus.HitEnemyTors").empty());
    // The name is read only when the assertion fails, so indexing the first log record does not
    // touch an empty list.
    EXPECT_TRUE(trace.Of("log").empty()) << trace.Of("log")[0].name;
}

TEST_F(HeroShotTest, WithEmptyPoolsTheHeroHoldsFireAndSaysSoOnce) {
    // Drops the bullets and effects that SetUp put into the pools; the hero itself stays
    // subscribed and keeps aiming.
    GameData::Instance().ReinitAll();
    // Announces the one expected error before the hold that causes it.
    ExpectErrors(1);
    Target("Enemy", 30);
    testsupport::TraceCollector trace;
    EXPECT_FALSE(HoldUntilShot(trace));
    // The pointer stays held for another second with a target in sight, so a message repeated on
    // each attempt would show up as extra log records.
    RunFor(1);
    auto logs = trace.Of("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].name.find("pool is empty"), std::string::npos);
    EXPECT_GT(hero->tToFire(), 1.0f) << "the count is not spent on a shot that did not leave";
}

}  // namespace
