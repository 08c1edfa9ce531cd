/*
 * Checks what an attached play observer gets to see: named event raises, enemy spawns, shots and
 * log lines. A TraceCollector plays the observer and records from its construction until it goes
 * out of scope, so each test creates it before raising what it wants recorded. Events travel
 * through the shared EventSystem, and enemies appear under the ids that ActorIds hands out. Those
 * ids start again from zero when GameData is reinitialised, which the fixture does before each
 * test.
 */
#include "game/core/PlayObserver.h"

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "game/core/ActorIds.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyView.h"
#include "support/EngineFixture.h"
#include "support/TraceCollector.h"
#include "support/VecAsserts.h"

namespace {

using Brakvale::ActorIds;
using Brakvale::EventSystem;
using Brakvale::TraceValue;

class PlayObserverTest : public testsupport::EngineTest {
  protected:
    // ReinitAll drops enemy ids left by an earlier test, so the first AddEnemy in a test gives 0.
    void SetUp() override {
        EngineTest::SetUp();
        Brakvale::GameData::Instance().ReinitAll();
    }
    // A hand-built enemy shell with one breakable part.
    std::pair<Brakvale::EnemyView*, Brakvale::EnemyPartTarget*> MakeEnemy(
        Brakvale::EnemyPartType type) {
        // View and part are separate objects, tied together only by the part's enemyView handle.
        // No id is given here; a test that needs one calls ActorIds::AddEnemy itself.
        auto* view = Spawn("Enemy")->AddComponent<Brakvale::EnemyView>();
        auto* part = Spawn("Part")->AddComponent<Brakvale::EnemyPartTarget>();
        part->partType = type;
        part->enemyView = engine::HandleTo(view);
        return {view, part};
    }
};

// Raises a second event from inside the handler of Win. That makes the order visible: if a raise
// were reported after its handlers, ShowWinScreen would come before Win in the trace.
struct Chain {
    void OnWin() { EventSystem::Instance().UiEvents().ShowWinScreen.Raise(); }
};

TEST_F(PlayObserverTest, NamedRaisesAreReportedBeforeTheirHandlersExceptPerFrameOnes) {
    testsupport::TraceCollector trace;
    auto& main = EventSystem::Instance().MainEvents();
    Chain chain;
    main.Win.Subscribe(&chain, &Chain::OnWin);
    // These three per-frame events are raised first, yet the expected list starts with Win.
    main.OnUpdate.Raise();
    main.OnLateUpdate.Raise();
    main.OnFixedUpdate.Raise();
    main.Win.Raise();
    main.StartGame.Raise();  // nobody listens: still a raise
    // `chain` is a local while the event bus is shared, so the subscription has to end before the
    // object does.
    main.Win.Unsubscribe(&chain, &Chain::OnWin);

    // An event without a name leaves no record, even when it is raised with an argument.
    Brakvale::Event<int> unnamed;
    unnamed.Raise(3);

    EXPECT_EQ(trace.EventNames(),
              (std::vector<std::string>{"MainEventBus.Win", "UiEventBus.ShowWinScreen",
                                        "MainEventBus.StartGame"}));
    for (const auto& r : trace.Records()) EXPECT_TRUE(r.args.empty()) << r.name;
}

TEST_F(PlayObserverTest, ArgumentsReadAsIdsNamesAndPoints) {
    testsupport::TraceCollector trace;
    auto [first, firstHead] = MakeEnemy(Brakvale::EnemyPartType::head);
    auto [second, secondLeg] = MakeEnemy(Brakvale::EnemyPartType::leg);
    EXPECT_EQ(ActorIds::AddEnemy(first), 0);
    EXPECT_EQ(ActorIds::AddEnemy(second), 1);

    auto& enemies = EventSystem::Instance().EnemyEvents();
    // The second enemy is used on purpose: its id is 1, so an observer that always reported 0
    // would fail.
    enemies.HitEnemyPart.Raise(engine::HandleTo(second), engine::HandleTo(secondLeg),
                               engine::Vec3{1.5f, 2, -3});
    enemies.HitEnemyTors.Raise(engine::HandleTo(first));
    EventSystem::Instance().AnalyticsEvents().LevelComplete.Raise(2);
    EventSystem::Instance().NeutralEvents().NeutralKilled.Raise(nullptr);

    auto events = trace.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].Int("enemy"), 1);
    EXPECT_EQ(events[0].Text("part"), "leg");
    // Fatal, because std::get on the next line throws if the argument holds another type.
    ASSERT_TRUE(std::holds_alternative<engine::Vec3>(events[0].args.at("point")));
    testsupport::ExpectNear(std::get<engine::Vec3>(events[0].args.at("point")),
                            engine::Vec3{1.5f, 2, -3}, 1e-6f);
    EXPECT_EQ(events[1].Int("enemy"), 0);
    EXPECT_EQ(events[1].args.size(), 1u);
    EXPECT_EQ(events[2].Int("level"), 2);
    // A townsperson nobody knows reads as null, not as a made-up id.
    ASSERT_EQ(events[3].args.count("neutral"), 1u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(events[3].args.at("neutral")));
}

TEST_F(PlayObserverTest, EnemyIdsCountFromZeroInEveryAttempt) {
    auto [a, pa] = MakeEnemy(Brakvale::EnemyPartType::head);
    auto [b, pb] = MakeEnemy(Brakvale::EnemyPartType::hand);
    ActorIds::AddEnemy(a);
    ActorIds::AddEnemy(b);
    EXPECT_EQ(ActorIds::EnemyId(b), 1);

    // `b` had id 1 before the reset and gets 0 now, since it is the first one added afterwards.
    // `a` is not added again and so has no id.
    Brakvale::GameData::Instance().ReinitAll();  // the next start-up
    EXPECT_EQ(ActorIds::EnemyId(a), std::nullopt);
    EXPECT_EQ(ActorIds::AddEnemy(b), 0);
    EXPECT_EQ(ActorIds::EnemyId(b), 0);
}

TEST_F(PlayObserverTest, SpawnsShotsAndLogLinesAreRecordedInOrderWithTimeAndFrame) {
    testsupport::TraceCollector trace;
    auto [view, part] = MakeEnemy(Brakvale::EnemyPartType::hand);
    ActorIds::AddEnemy(view);
    // Three frames pass before the first report, so it must carry frame 3 and the time 3 * kDt.
    Frames(3);
    Brakvale::PlayReports::EnemySpawned(view, Brakvale::EnemyType::fire, 2);
    // The log line falls between the spawn and the shots, so its place in the records shows that
    // all kinds share one ordered list.
    engine::Log::Info("WIN");
    Brakvale::PlayReports::ShotFired(Brakvale::FireTargetType::enemyPart, view, part);
    Brakvale::PlayReports::ShotFired(Brakvale::FireTargetType::gasBalloon, nullptr, nullptr);

    const auto& r = trace.Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].type, "spawn");
    EXPECT_EQ(r[0].spawn.enemy, 0);
    EXPECT_EQ(r[0].spawn.enemyType, Brakvale::EnemyType::fire);
    EXPECT_EQ(r[0].spawn.point, 2);
    EXPECT_EQ(r[0].frame, 3u);
    EXPECT_NEAR(r[0].t, 3 * testsupport::kDt, 1e-9);
    EXPECT_EQ(r[1].type, "log");
    EXPECT_EQ(r[1].name, "WIN");
    EXPECT_EQ(r[2].shot.target, Brakvale::FireTargetType::enemyPart);
    EXPECT_EQ(r[2].shot.enemy, 0);
    EXPECT_EQ(r[2].shot.part, Brakvale::EnemyPartType::hand);
    // A balloon shot has no enemy and no part: null pointers read as empty values, not as id 0.
    EXPECT_EQ(r[3].shot.enemy, std::nullopt);
    EXPECT_EQ(r[3].shot.part, std::nullopt);
}

TEST_F(PlayObserverTest, NothingIsReportedOnceTheObserverIsGone) {
    // Kept outside the inner block because the collector and its records are gone when that block
    // ends.
    std::size_t seen = 0;
    {
        testsupport::TraceCollector trace;
        EventSystem::Instance().MainEvents().Lose.Raise();
        seen = trace.Records().size();
    }
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(Brakvale::PlayObserver::Current(), nullptr);
    EventSystem::Instance().MainEvents().Lose.Raise();  // must not reach a dead observer
}

}  // namespace
