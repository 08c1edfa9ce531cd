// Level progression reaches the analytics service, in the order the player lived it.

#include "game/analytics/AnalyticsManager.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/analytics/Analytics.h"
#include "engine/prefs/Prefs.h"
#include "tests/game/ui/LevelLoopFixture.h"

namespace {

using engine::Analytics;
using looptest::LevelLoopTest;

// "start Level_0" for each event sent so far.
std::vector<std::string> Sent() {
    std::vector<std::string> out;
    // Reads the service's in-memory list, so the tests can compare whole sequences; the file is
    // checked separately.
    for (auto& e : Analytics::Events())
        out.push_back(std::string(Analytics::StatusName(e.status)) + " " + e.name);
    return out;
}

class AnalyticsManagerTest : public LevelLoopTest {
  protected:
    void Tap(const char* path) { LevelLoopTest::Tap(path); }
    void Lose() {
        // Loses through the event bus instead of play: repeated kill events, raised without naming
        // a neutral, are enough to end the level.
        for (int i = 0; i < 8; ++i) Events().NeutralEvents().NeutralKilled.Raise(nullptr);
        RunFor(0.4);
    }
    void Win() {
        Raise(Events().MainEvents().Win);
        // Waits up to 7 s for the win screen. A failed ASSERT leaves only this helper, so the
        // calling test goes on and fails at its own checks as well.
        ASSERT_TRUE(RunUntil("ShowWinScreen", 7.0));
        RunFor(0.4);
    }
};

TEST_F(AnalyticsManagerTest, ProgressionNamesCountLevelsFromZero) {
    EXPECT_EQ(Brakvale::AnalyticsManager::ProgressionName(0), "Level_0");
    EXPECT_EQ(Brakvale::AnalyticsManager::ProgressionName(2), "Level_2");
    EXPECT_EQ(Brakvale::AnalyticsManager::ProgressionName(10), "Level_10");
}

TEST_F(AnalyticsManagerTest, LostRetriedThenWonIsReportedInThatOrder) {
    Start();
    Lose();
    // The retry is reported as "attempts" before the level starts again, which gives the third and
    // fourth entries below.
    Tap("Canvas/LoseScreen/TryAgainButton");
    Frames(2);
    Win();
    Tap("Canvas/WinScreen/ContinueButton");
    Frames(2);
    EXPECT_EQ(Sent(),
              (std::vector<std::string>{"start Level_0", "fail Level_0", "attempts Level_0",
                                        "start Level_0", "complete Level_0", "start Level_1"}));
    // The file holds the same events, one JSON line each.
    std::istringstream file(user.Read("analytics.jsonl"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    // Stops the test here if lines are missing, since the checks below index into the vector.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[1].find("\"status\":\"fail\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"status\":\"attempts\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[4].find("\"name\":\"Level_0\""), std::string::npos) << lines[4];
}

TEST_F(AnalyticsManagerTest, WinningTheThirdLevelReportsItAndTheFirstStartsNext) {
    // Must be set before Start, which picks the level from it. Index 2 is the third level, and
    // after it the count wraps round to Level_0.
    engine::Prefs::SetInt("LevelIndex", 2);
    Start();
    Win();
    Tap("Canvas/WinScreen/ContinueButton");
    Frames(2);
    EXPECT_EQ(Sent(),
              (std::vector<std::string>{"start Level_2", "complete Level_2", "start Level_0"}));
}

TEST_F(AnalyticsManagerTest, NothingIsSentWhileTheBridgeIsDisabled) {
    Start();
    auto* go = engine::SceneManager::Instance().Find("AnalyticsManager");
    ASSERT_NE(go, nullptr);
    // With the object inactive, the four events raised below must leave no trace, so the list
    // still holds only the start from Start().
    go->SetActive(false);
    auto& bus = Events().AnalyticsEvents();
    bus.LevelStarted.Raise(1);
    bus.LevelComplete.Raise(1);
    bus.LevelFailed.Raise(1);
    bus.LevelRetry.Raise(1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"start Level_0"}));
    // Listening resumes with new events; nothing raised in between is sent later.
    go->SetActive(true);
    bus.LevelRetry.Raise(1);
    EXPECT_EQ(Sent().back(), "attempts Level_1");
}

TEST_F(AnalyticsManagerTest, OneBridgeListensAfterEveryReload) {
    Start();
    for (int i = 0; i < 3; ++i) {
        // Three taps go to levels 1 and 2 and then wrap to 0, with a reload each time. A handler
        // left over from an earlier load would raise the count above 1 and send starts twice.
        Tap("Canvas/NextLevelButton");
        Frames(2);
    }
    EXPECT_EQ(HandlerCounts()["AnalyticsEvents.LevelStarted"], 1u);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"start Level_0", "start Level_1", "start Level_2",
                                                "start Level_0"}));
}

}  // namespace
