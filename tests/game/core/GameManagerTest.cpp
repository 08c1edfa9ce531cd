/*
 * Drives the game's start-up and restart through a booted scene. Start-up runs on the first frame
 * after Boot, so the tests step a frame before they look at results. Those are seen from outside:
 * captured log lines, stored preferences, the registry, and the order in which a watcher receives
 * the start events.
 */
#include "game/core/GameManager.h"

#include <gtest/gtest.h>

#include "engine/capture/Capture.h"
#include "engine/log/Log.h"
#include "game/core/GameData.h"
#include "support/GameFixture.h"

namespace {

using Brakvale::EventSystem;
using Brakvale::GameData;

// Filled by the watcher's handlers; it must be emptied before each boot whose order is checked.
std::vector<std::string> gOrder;

struct StartWatcher {
    void Initialized() { gOrder.push_back("GameInitialized"); }
    void Started() { gOrder.push_back("GameStarted"); }
    void LevelStarted(std::int32_t level) {
        gOrder.push_back("LevelStarted " + std::to_string(level));
    }
};

class GameManagerTest : public testsupport::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        gOrder.clear();
        auto& e = EventSystem::Instance();
        // Subscribed before the test boots the game, so that no start event is missed.
        e.MainEvents().GameInitialized.Subscribe(&watcher, &StartWatcher::Initialized);
        e.MainEvents().GameStarted.Subscribe(&watcher, &StartWatcher::Started);
        e.AnalyticsEvents().LevelStarted.Subscribe(&watcher, &StartWatcher::LevelStarted);
    }
    // The event system outlives the fixture and holds a bare pointer to the watcher, so the
    // handlers have to leave before that member is destroyed.
    void TearDown() override {
        auto& e = EventSystem::Instance();
        e.MainEvents().GameInitialized.Unsubscribe(&watcher, &StartWatcher::Initialized);
        e.MainEvents().GameStarted.Unsubscribe(&watcher, &StartWatcher::Started);
        e.AnalyticsEvents().LevelStarted.Unsubscribe(&watcher, &StartWatcher::LevelStarted);
        GameTest::TearDown();
    }
    StartWatcher watcher;
};

TEST_F(GameManagerTest, FirstRunPlaysLevelZeroAndStoresIt) {
    engine::LogCapture log;
    Boot();
    Frames(1);
    EXPECT_TRUE(log.Contains("CURRENT LEVEL INDEX = 0"));
    EXPECT_TRUE(engine::Prefs::HasKey("LevelIndex"));
    EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 0);
    // Reading the file shows that the value reached the disk and not just the store in memory.
    EXPECT_NE(user.Read("prefs.json").find("\"LevelIndex\": 0"), std::string::npos);
}

TEST_F(GameManagerTest, TheStoredIndexPicksTheLevelDescription) {
    for (int stored : {1, 2}) {
        engine::Engine::Reset();
        gOrder.clear();
        // Set after the reset and before Boot, so that the value is in place when the first frame
        // reads it.
        engine::Prefs::SetInt("LevelIndex", stored);
        engine::LogCapture log;
        Boot();
        Frames(1);
        EXPECT_TRUE(log.Contains("CURRENT LEVEL INDEX = " + std::to_string(stored)));
        auto& d = GameData::Instance();
        ASSERT_NE(d.Levels(), nullptr);
        EXPECT_EQ(d.CurLevelModel(), &d.Levels()->levelModels[static_cast<std::size_t>(stored)]);
        EXPECT_EQ(gOrder.back(), "LevelStarted " + std::to_string(stored));
    }
}

TEST_F(GameManagerTest, AStoredIndexWithNoLevelFallsBackToTheFirst) {
    engine::Prefs::SetInt("LevelIndex", 7);
    engine::LogCapture log;
    Boot();
    Frames(1);
    EXPECT_TRUE(log.Contains("CURRENT LEVEL INDEX = 0"));
    // The fallback is also written back: the stored 7 has become 0, so the next run starts from a
    // valid index.
    EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 0);
}

TEST_F(GameManagerTest, StartUpRaisesItsThreeEventsInOrderAfterThePopulation) {
    Boot();
    EXPECT_TRUE(gOrder.empty()) << "start-up runs on the first frame";
    Frames(1);
    EXPECT_EQ(gOrder,
              (std::vector<std::string>{"GameInitialized", "GameStarted", "LevelStarted 0"}));
    auto& d = GameData::Instance();
    EXPECT_NE(d.Prefabs(), nullptr);
    EXPECT_NE(d.CurLevelModel(), nullptr);
    EXPECT_NE(d.AllEnemies(), nullptr);
    Frames(5);
    EXPECT_EQ(gOrder.size(), 3u) << "only once per scene load";
}

TEST_F(GameManagerTest, KeyARestartsAndNothingLeaksAcrossRestarts) {
    engine::LogCapture log;
    Boot();
    Frames(2);
    // Taken once start-up has finished, so it includes the handlers the running game has
    // subscribed.
    auto before = HandlerCounts();
    auto& scenes = engine::SceneManager::Instance();
    int loads = scenes.LoadCount();
    PressIn(1, engine::Key::A);
    PressIn(1, engine::Key::D);
    Frames(1);
    EXPECT_TRUE(log.Contains("<color=green>RESTART</color>"));
    EXPECT_EQ(scenes.LoadCount(), loads + 1);
    int captures = 0;
    // rfind with position 0 can match only at the start of the line, so this counts the lines that
    // begin with the prefix; each comparison adds 0 or 1.
    for (auto& l : log.Lines()) captures += l.rfind("capture:", 0) == 0;
    EXPECT_EQ(captures, 1) << "key D in the same frame still asks for a screenshot";
    // The reloaded scene needs a first frame of its own before start-up runs again. The count of
    // two is one line from Boot and one from the restart.
    Frames(2);
    EXPECT_EQ(log.Count("CURRENT LEVEL INDEX = 0"), 2) << "start-up ran again";
    auto after = HandlerCounts();
    for (auto& [name, count] : before) {
        // One handler fewer is accepted for a single event: 6 before and 5 after gives an expected
        // 5. The others must match exactly, so a handler left behind by the old scene fails the
        // test.
        std::size_t expected = count;
        // The registry leaves Unsubscribe at its first restart.
        if (name == "MainEvents.Unsubscribe" && after[name] + 1 == count) expected = count - 1;
        EXPECT_EQ(after[name], expected) << name;
    }
    // A second restart leaves every count as it was.
    PressIn(1, engine::Key::A);
    Frames(3);
    // Compared with the counts after the first restart, since the registry has already left by
    // then and has nothing more to drop.
    EXPECT_EQ(HandlerCounts(), after);
}

TEST_F(GameManagerTest, KeyDAsksTheCaptureServiceForATimedFile) {
    // Points captures at the test's own directory, which is the path the logged message is
    // expected to name.
    engine::Capture::SetOutputDir(user.path());
    engine::LogCapture log;
    Boot();
    Frames(1);
    PressIn(1, engine::Key::D);
    Frames(1);
    // back() on an empty vector is undefined, so the test must stop here if nothing was logged.
    ASSERT_FALSE(log.Lines().empty());
    const std::string& line = log.Lines().back();
    EXPECT_NE(line.find("no renderer is running"), std::string::npos) << line;
    // The time in the file name can be checked exactly only because frames advance by a repeatable
    // step, not by the wall clock.
    EXPECT_NE(line.find(user.path() + "/screen0.033.png"), std::string::npos) << line;
}

}  // namespace
