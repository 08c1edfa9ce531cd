// The wave sequencer on small level descriptions of the tests' own: when each step spawns,
// what holds the sequence and what releases it, and when the level is won (or, once lost,
// never won).

#include "game/level/LevelsStepController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/log/Log.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/core/PrefabsSO.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"
#include "support/GameFixture.h"

namespace {

using Brakvale::EnemyType;
using Brakvale::EventSystem;
using Brakvale::GameData;
using Brakvale::LevelModel;
using Brakvale::LevelStep;
using Brakvale::StepType;

// A yard with two enemy spawn points far apart.
constexpr const char* kYard = R"({
  "name": "Yard",
  "components": [{"type": "LevelView", "spawnPoints": ["Spawn"], "destinations": ["Dest"],
                  "enemiesSpawnPoints": ["EnemyA", "EnemyB"], "grabbedNeutralsDestPos": "Drop"}],
  "children": [
    {"name": "Ground", "components": [
      {"type": "NavMeshSource", "kind": "ground", "size": [40, 0, 40], "center": [0, 0, 0]}]},
    {"name": "Spawn", "transform": {"position": [0, 0, 0]}},
    {"name": "Dest", "transform": {"position": [5, 0, 5]}},
    {"name": "EnemyA", "transform": {"position": [15, 0, -15]}},
    {"name": "EnemyB", "transform": {"position": [15, 0, 15]}},
    {"name": "Drop", "transform": {"position": [-15, 0, 15]}}
  ]
})";

// Keeps the step lists of the tests to one short call per step.
LevelStep Step(StepType type, float delay, int count, EnemyType enemy = EnemyType::normal) {
    LevelStep s;
    s.stepType = type;
    s.delay = delay;
    s.enemiesCount = count;
    s.enemyType = enemy;
    return s;
}
constexpr StepType kTime = StepType::time;
constexpr StepType kAfterKill = StepType::afterKill;

// Counts Win events instead of setting a flag, so a level won twice is caught.
struct Outcome {
    int wins = 0;
    void Win() { ++wins; }
};

class LevelsStepControllerTest : public testsupport::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::AssetRef<Brakvale::PrefabsSO> shipped;
        shipped.Load("prefabs.json");
        // Works on a copy, so swapping the level list leaves the loaded asset alone while the
        // enemy prefabs remain the shipped ones.
        auto prefabs = std::make_shared<Brakvale::PrefabsSO>(*shipped);
        prefabs->levelPrefabs = {engine::Prefab<Brakvale::LevelView>::FromObject(
            engine::Assets::ParseTemplate(kYard, "yard.json"), "yard.json")};
        auto& data = GameData::Instance();
        // The reset comes before the prefabs are set, so the yard is not lost to it.
        data.ReinitAll();
        data.SetPrefabs(prefabs);
        EventSystem::Instance().MainEvents().Win.Subscribe(&outcome, &Outcome::Win);
    }
    void TearDown() override {
        // The event system outlives the fixture, so it must not keep a pointer to `outcome`.
        EventSystem::Instance().MainEvents().Win.Unsubscribe(&outcome, &Outcome::Win);
        GameTest::TearDown();
    }

    // Builds the level and the sequencer for `steps` and raises GameStarted; returns the game
    // time of the start.
    double Start(std::vector<LevelStep> steps) {
        // The steps live in the fixture's model because GameData is given its address; the model
        // must last as long as the level.
        model.steps = std::move(steps);
        auto& data = GameData::Instance();
        data.SetCurLevelModel(&model);
        data.SetCurLevel(std::make_shared<Brakvale::Level>());
        sequencer = Spawn("LevelsStepController")->AddComponent<Brakvale::LevelsStepController>();
        // Lets the sequencer come to life in a frame before GameStarted is raised; it has to be
        // listening by then.
        Frames(1);
        EventSystem::Instance().MainEvents().GameStarted.Raise();
        return engine::Time::Now();
    }

    static std::size_t Alive() { return GameData::Instance().AllEnemies()->size(); }

    // Plays frames until `seconds` of game time have passed, noting the time of every frame in
    // which enemies appeared.
    void PlayFor(double seconds) {
        // Adds one entry per frame with new enemies, not one per enemy: a step that spawns two
        // gives a single time. The size of spawnTimes is therefore the number of spawning steps so
        // far.
        double end = engine::Time::Now() + seconds;
        while (engine::Time::Now() + testsupport::kDt <= end + 1e-9) {
            std::size_t before = spawned;
            engine::Engine::Frame(testsupport::kDt);
            spawned = CountSpawned();
            if (spawned > before) spawnTimes.push_back(engine::Time::Now());
        }
    }

    // Every enemy ever registered in this attempt, dead or alive.
    std::size_t CountSpawned() {
        // The set only grows, so an enemy that is killed does not lower the count and a later
        // spawn still raises it.
        for (auto& e : *GameData::Instance().AllEnemies()) seen.insert(e.get());
        return seen.size();
    }

    // An enemy's death as the enemies carry it out: it leaves the registry, then EnemyKilled.
    static void Kill(std::size_t index = 0) {
        auto& data = GameData::Instance();
        // A copy of the shared pointer keeps the enemy alive after the erase, since its view is
        // still needed below.
        auto enemy = data.AllEnemies()->at(index);
        enemy->dead = true;
        // Must come before the event: the sequencer decides during the delivery whether anyone is
        // left, and would otherwise still see this enemy.
        data.AllEnemies()->erase(data.AllEnemies()->begin() + static_cast<std::ptrdiff_t>(index));
        data.EnemyViews()->erase(enemy->View().Get());
        EventSystem::Instance().EnemyEvents().EnemyKilled.Raise();
    }
    // Takes the first enemy each time, as the list closes up after every death; the sequencer
    // hears of each one separately.
    static void KillAll() {
        while (Alive() > 0) Kill();
    }

    LevelModel model;
    Brakvale::LevelsStepController* sequencer = nullptr;
    Outcome outcome;
    // Carried over from one PlayFor to the next, so enemies already noted are not noted again.
    std::size_t spawned = 0;
    std::set<const Brakvale::Enemy*> seen;
    std::vector<double> spawnTimes;
};

TEST_F(LevelsStepControllerTest, DelaysCountFromWhereTheSequenceReachedEachStep) {
    double t0 = Start({Step(kTime, 2, 1), Step(kTime, 3, 1), Step(kAfterKill, 1, 1)});
    // The delays add up: 2, then 2 + 3 = 5, then 5 + 1 = 6. All three enemies are alive by then,
    // as the time steps wait for no kill.
    PlayFor(7);
    ASSERT_EQ(spawnTimes.size(), 3u);
    const double expected[] = {2, 5, 6};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(spawnTimes[static_cast<std::size_t>(i)] - t0, expected[i], testsupport::kDt)
            << "spawn " << i;
    EXPECT_EQ(outcome.wins, 0) << "the last step holds until every enemy is dead";
    Kill();
    Kill();
    EXPECT_EQ(outcome.wins, 0) << "one enemy is still alive";
    // Started just before the last kill, so the logged WIN must come from that death.
    engine::LogCapture log;
    Kill();
    EXPECT_EQ(outcome.wins, 1) << "won with the death of the last enemy alive";
    EXPECT_TRUE(log.Contains("WIN"));
}

TEST_F(LevelsStepControllerTest, KillsOnlyReleaseAnAfterKillStepOnceNobodyIsLeft) {
    double t0 = Start({Step(kAfterKill, 1, 2), Step(kAfterKill, 2, 1)});
    PlayFor(1.5);
    ASSERT_EQ(Alive(), 2u);
    // The pair spawned at 1 s; one dies at 1.5 s and the other not before 6.5 s, so the second
    // step is due at 8.5 s.
    Kill();
    PlayFor(5);
    EXPECT_EQ(spawnTimes.size(), 1u) << "the first of two deaths changes nothing";
    Kill();
    double released = engine::Time::Now();
    PlayFor(3);
    ASSERT_EQ(spawnTimes.size(), 2u);
    EXPECT_NEAR(spawnTimes[1] - released, 2, testsupport::kDt)
        << "the next delay counts from the last death";
    // A delay counted from the spawn or from the first death would have ended by 3.5 s.
    EXPECT_GT(spawnTimes[1] - t0, 7);
}

TEST_F(LevelsStepControllerTest, KillsDuringADelayOrATimeStepAdvanceNothing) {
    // The first step spawns at 1 s and, being a time step, hands over at once; the second step's
    // delay runs from 1 s to 5 s.
    Start({Step(kTime, 1, 2), Step(kAfterKill, 4, 1), Step(kAfterKill, 1, 1)});
    PlayFor(1.5);
    ASSERT_EQ(Alive(), 2u);
    KillAll();  // while the second step's delay runs
    // At 3.5 s the yard has been empty for two seconds, which neither hurries the next spawn nor
    // wins the level.
    PlayFor(2);
    EXPECT_EQ(spawnTimes.size(), 1u) << "the delay is not cut short";
    EXPECT_EQ(outcome.wins, 0);
    PlayFor(2);
    // The second step spawned at 5 s and its enemy is alive, so the third has not begun.
    EXPECT_EQ(spawnTimes.size(), 2u);
}

TEST_F(LevelsStepControllerTest, AnAfterKillStepWaitsForEnemiesLeftFromEarlierSteps) {
    Start({Step(kTime, 1, 1), Step(kAfterKill, 1, 1), Step(kAfterKill, 1, 1)});
    PlayFor(2.5);
    ASSERT_EQ(Alive(), 2u);
    // Enemies are listed in the order they appeared, so index 1 is the later one and the time
    // step's enemy stays at 0.
    Kill(1);  // the afterKill step's own enemy
    PlayFor(3);
    EXPECT_EQ(spawnTimes.size(), 2u) << "the enemy of the time step still holds it";
    Kill();
    // The step is released by this death, and the third spawns after its delay of 1 s.
    PlayFor(1.5);
    EXPECT_EQ(spawnTimes.size(), 3u);
}

TEST_F(LevelsStepControllerTest, ADoubleDeliveryOfTheLastDeathWinsOnce) {
    Start({Step(kAfterKill, 0.5, 1)});
    PlayFor(1);
    ASSERT_EQ(Alive(), 1u);
    Kill();  // the death, then its own dynamite's second delivery
    // The registry is still empty at this second delivery, so the condition for winning holds
    // again; the level must not be won a second time.
    EventSystem::Instance().EnemyEvents().EnemyKilled.Raise();
    EXPECT_EQ(outcome.wins, 1);
}

struct LastStepCase {
    const char* name;
    std::vector<LevelStep> steps;
    // The total of the delays, since no step in these cases waits for a kill.
    double winAt;       // seconds after GameStarted, without any kill
    std::size_t alive;  // enemies alive when Win comes
};

class LastStepTest : public LevelsStepControllerTest,
                     public ::testing::WithParamInterface<LastStepCase> {};

// Wins that need no kill: the last step is `time`, or it leaves nobody to kill.
TEST_P(LastStepTest, WinsWithoutAKillWhenNothingCanHoldTheLevel) {
    const auto& c = GetParam();
    double t0 = Start(c.steps);
    // Negative means not won yet; it ends the loop below and makes the assertion after it fail if
    // Win never comes.
    double wonAt = -1;
    for (int i = 0; i < 600 && wonAt < 0; ++i) {
        // Plays a single frame, so the time noted for Win is exact to one frame. The limit of 600
        // frames stops a level that is never won.
        PlayFor(testsupport::kDt);
        if (outcome.wins) wonAt = engine::Time::Now();
    }
    ASSERT_GE(wonAt, 0) << "never won";
    EXPECT_NEAR(wonAt - t0, c.winAt, testsupport::kDt);
    EXPECT_EQ(Alive(), c.alive);
    // Played on past Win, with enemies possibly still alive, to catch a second one.
    PlayFor(1);
    EXPECT_EQ(outcome.wins, 1) << "won once";
}

// In the first case an empty afterKill step at 0 s is passed at once, then the time step spawns
// three at 2 s and the level is won with all three alive. In the last, the empty step is released
// at 1 s, and the next delay of 1 s brings the win at 2 s.
INSTANTIATE_TEST_SUITE_P(
    Steps, LastStepTest,
    ::testing::Values(
        LastStepCase{"LastStepTime", {Step(kAfterKill, 0, 0), Step(kTime, 2, 3)}, 2, 3},
        // A time step of no enemies starts the next delay in the same frame.
        LastStepCase{"EmptyTimeStep", {Step(kTime, 1, 0), Step(kTime, 1, 1)}, 2, 1},
        // An afterKill step whose spawn leaves nobody alive is released at once.
        LastStepCase{"EmptyAfterKillStep", {Step(kAfterKill, 1.5, 0)}, 1.5, 0},
        LastStepCase{"EmptyAfterKillThenTime", {Step(kAfterKill, 1, 0), Step(kTime, 1, 2)}, 2, 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LevelsStepControllerTest, AnEmptyStepListIsWonWhileGameStartedIsDelivered) {
    // Opened before Start, because the win is logged inside the raising of GameStarted; no frame
    // is played afterwards.
    engine::LogCapture log;
    Start({});
    EXPECT_EQ(outcome.wins, 1);
    EXPECT_TRUE(log.Contains("WIN"));
}

TEST_F(LevelsStepControllerTest, AfterLoseTheWavesGoOnButTheLevelIsNeverWon) {
    // Lose comes at 1.5 s, between the spawns at 1 s and 2 s. The kills at 2.5 s release the
    // second step, and the third spawns at 3.5 s; as a last time step it would win the level
    // there.
    Start({Step(kTime, 1, 1), Step(kAfterKill, 1, 1), Step(kTime, 1, 2)});
    PlayFor(1.5);
    EventSystem::Instance().MainEvents().Lose.Raise();
    PlayFor(1);
    ASSERT_EQ(spawnTimes.size(), 2u) << "the remaining steps still spawn";
    // Covers only the part after the loss, where the sequence passes its end.
    engine::LogCapture log;
    KillAll();
    PlayFor(2);
    EXPECT_EQ(spawnTimes.size(), 3u);
    EXPECT_EQ(outcome.wins, 0) << "the sequence ran past its last step after a loss";
    EXPECT_FALSE(log.Contains("WIN"));
}

TEST_F(LevelsStepControllerTest, EnemiesAppearOnTheLevelsSpawnPointsAndMayShareOne) {
    // Twelve enemies on two points: however they are shared out, one point gets at least six.
    Start({Step(kTime, 0.5, 12)});
    PlayFor(1);
    ASSERT_EQ(Alive(), 12u);
    const auto& points = GameData::Instance().CurLevel()->View()->enemiesSpawnPoints;
    // The points lie 30 units apart, so the 1.5 unit radius cannot count an enemy twice, and a sum
    // of 12 puts each of them at one of the two.
    std::vector<int> perPoint(points.size(), 0);
    for (auto& e : *GameData::Instance().AllEnemies()) {
        auto* view = e->View().Get();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->agent->enabled());
        // They have only just begun to walk.
        for (std::size_t k = 0; k < points.size(); ++k)
            if (engine::Distance(view->transform().position(), points[k]->position()) < 1.5f)
                ++perPoint[k];
    }
    EXPECT_EQ(perPoint[0] + perPoint[1], 12);
    EXPECT_GT(std::max(perPoint[0], perPoint[1]), 1) << "several enemies share a point";
}

}  // namespace
