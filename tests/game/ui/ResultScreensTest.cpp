// The way out of a level: the result screens fade in, their buttons and the manager's own
// lead on, and the level index is carried across the reload by the store.

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/ui/UIManager.h"
#include "tests/game/ui/LevelLoopFixture.h"

namespace {

using engine::Prefs;
using looptest::LevelLoopTest;

constexpr const char* kContinue = "Canvas/WinScreen/ContinueButton";
constexpr const char* kTryAgain = "Canvas/LoseScreen/TryAgainButton";
constexpr const char* kRestart = "Canvas/RestartButton";
constexpr const char* kSkip = "Canvas/NextLevelButton";

// Each level and the one that follows it.
struct Advance {
    int stored, next;
};
// Three levels form a ring: skipping or winning level 2 leads back to level 0, so the last row
// covers the wrap.
constexpr Advance kAdvances[] = {{0, 1}, {1, 2}, {2, 0}};

class ResultScreensTest : public LevelLoopTest {
  protected:
    // A fresh engine playing the level stored as `index`.
    void StartLevel(int index) {
        ResetEngine();
        // The index has to be stored before Start, because start-up picks its level from the
        // store.
        Prefs::SetInt("LevelIndex", index);
        Start();
    }
    Brakvale::UIManager& Manager() {
        auto* go = engine::SceneManager::Instance().Find("Canvas");
        EXPECT_NE(go, nullptr);
        return *go->GetComponent<Brakvale::UIManager>();
    }
    void KillTownspeople(int n) {
        // The kill is raised on the bus with no victim, so the losing count is reached without a
        // real townsperson having to die.
        for (int i = 0; i < n; ++i) Events().NeutralEvents().NeutralKilled.Raise(nullptr);
    }
    // Wins the running level and waits until its win screen has faded in completely.
    void WinAndWaitForTheScreen() {
        Raise(Events().MainEvents().Win);
        ASSERT_TRUE(RunUntil("ShowWinScreen", 7.0));
        // The fade lasts 0.3 seconds; the extra frame keeps rounding in the frame count from
        // stopping just short of full alpha.
        RunFor(0.3 + kFrame);
        ASSERT_TRUE(Manager()._winScreen->IsFullyShown());
    }
    void LoseAndWaitForTheScreen() {
        // Eight kills lose the level, and unlike a win there is no delay to wait out: only the
        // fade remains.
        KillTownspeople(8);
        RunFor(0.3 + kFrame);
        ASSERT_TRUE(Manager()._loseScreen->IsFullyShown());
    }
    // Runs the reload and the next start-up.
    void Reload() { Frames(2); }
};

TEST_F(ResultScreensTest, WinScreenFadesInSixSecondsAfterWinWhileThePlayScreenFadesOut) {
    Start();
    auto& ui = Manager();
    // Taken one frame ahead, this is the time the clock reaches after Frames(1), when Win is
    // raised.
    double win = engine::Time::Now() + kFrame;
    Frames(1);
    Raise(Events().MainEvents().Win);
    ASSERT_TRUE(RunUntil("ShowWinScreen", 7.0));
    ExpectSecondsAfter("ShowWinScreen", win, 6.0);
    EXPECT_TRUE(ui._winScreen->gameObject().activeSelf());
    // A bound instead of exactly zero, since the fade may have moved a little by the time RunUntil
    // returns.
    EXPECT_LT(ui._winScreen->canvasGroup->alpha, 0.2f);
    EXPECT_FALSE(ui._winScreen->IsFullyShown());
    EXPECT_TRUE(ui._mainScreen->gameObject().activeSelf()) << "still fading out";
    RunFor(0.3 + kFrame);
    EXPECT_TRUE(ui._winScreen->IsFullyShown());
    EXPECT_FLOAT_EQ(ui._winScreen->canvasGroup->alpha, 1.0f);
    EXPECT_FALSE(ui._mainScreen->gameObject().activeSelf());
    EXPECT_FALSE(ui._loseScreen->gameObject().activeSelf());
}

TEST_F(ResultScreensTest, ContinueReportsTheLevelWonStoresTheNextAndReloadsIt) {
    for (Advance c : kAdvances) {
        SCOPED_TRACE("level " + std::to_string(c.stored));
        StartLevel(c.stored);
        WinAndWaitForTheScreen();
        Tap(kContinue);
        EXPECT_EQ(Prefs::GetInt("LevelIndex"), c.next);
        Reload();
        auto names = recorder.Names();
        // Only the last three names count here, as winning puts others such as ShowWinScreen
        // before them. For stored level 2 they are LevelComplete 2, RestartGame, LevelStarted 0:
        // the report names the level won although the store already holds the next.
        std::vector<std::string> tail(names.end() - 3, names.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"LevelComplete " + std::to_string(c.stored),
                                                  "RestartGame",
                                                  "LevelStarted " + std::to_string(c.next)}));
        EXPECT_EQ(Brakvale::GameData::Instance().LevelIndex(), c.next);
    }
}

TEST_F(ResultScreensTest, TryAgainReplaysTheSameLevelAndReportsTheRetry) {
    Prefs::SetInt("LevelIndex", 1);
    Start();
    LoseAndWaitForTheScreen();
    Tap(kTryAgain);
    Reload();
    // The full list also proves the order: LevelFailed comes with the lose screen, LevelRetry only
    // with the tap, and both carry index 1.
    EXPECT_EQ(recorder.Names(),
              (std::vector<std::string>{"LevelStarted 1", "Lose", "ShowLoseScreen", "LevelFailed 1",
                                        "LevelRetry 1", "RestartGame", "LevelStarted 1"}));
    EXPECT_EQ(Prefs::GetInt("LevelIndex"), 1);
}

TEST_F(ResultScreensTest, RestartClearsTheWholeStoreAndPlaysTheFirstLevel) {
    Prefs::SetInt("LevelIndex", 2);
    // An unrelated key shows that the whole store is emptied, not just the level index.
    Prefs::SetInt("SomethingElse", 5);
    engine::LogCapture log;
    Start();
    Tap(kRestart);
    // Must be checked before the reload, since the next start-up writes LevelIndex 0 back.
    EXPECT_TRUE(Prefs::All().empty());
    Reload();
    EXPECT_EQ(Prefs::All(), (std::map<std::string, std::int32_t>{{"LevelIndex", 0}}));
    EXPECT_TRUE(log.Contains("CURRENT LEVEL INDEX = 0"));
    EXPECT_EQ(recorder.Names().back(), "LevelStarted 0");
}

TEST_F(ResultScreensTest, SkipAdvancesWithoutAnalytics) {
    for (Advance c : kAdvances) {
        SCOPED_TRACE("level " + std::to_string(c.stored));
        StartLevel(c.stored);
        Tap(kSkip);
        EXPECT_EQ(Prefs::GetInt("LevelIndex"), c.next);
        Reload();
        // Comparing the complete list makes a stray LevelComplete or LevelRetry fail the test; the
        // tail alone would hide it.
        EXPECT_EQ(recorder.Names(), (std::vector<std::string>{
                                        "LevelStarted " + std::to_string(c.stored), "RestartGame",
                                        "LevelStarted " + std::to_string(c.next)}));
    }
}

TEST_F(ResultScreensTest, ResultButtonsDoNothingBeforeTheirScreenIsShown) {
    Start();
    for (const char* path : {kContinue, kTryAgain}) EXPECT_FALSE(engine::UI::ClickByPath(path));
    auto& ui = Manager();
    // Pressed directly, the hidden screens' buttons have no listener yet either.
    ui._winScreen->continueButton->onClick.Invoke();
    ui._loseScreen->tryAgainButton->onClick.Invoke();
    // As many frames as Reload runs, so a restart set off by mistake would show up in the checks
    // below.
    Frames(2);
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"LevelStarted 0"}));
    EXPECT_EQ(engine::SceneManager::Instance().LoadCount(), 1);
}

TEST_F(ResultScreensTest, AFurtherDeathOnTheLoseScreenReportsTheFailureAgainAndFadesAnew) {
    Start();
    auto& ui = Manager();
    KillTownspeople(8);
    // Stops partway through the 0.3 second fade, so the drop back to zero below can be told from a
    // fade that never began.
    RunFor(0.2);
    float before = ui._loseScreen->canvasGroup->alpha;
    ASSERT_GT(before, 0.3f);
    // The ninth kill: the eighth already lost the level, yet each kill past the limit reports
    // LevelFailed again. No frame runs before the checks, so the alpha is reset within the raise
    // itself.
    KillTownspeople(1);
    EXPECT_EQ(recorder.Count("LevelFailed 0"), 2);
    EXPECT_FLOAT_EQ(ui._loseScreen->canvasGroup->alpha, 0.0f);
    RunFor(0.3 + kFrame);
    EXPECT_TRUE(ui._loseScreen->IsFullyShown());
}

TEST_F(ResultScreensTest, ButtonsTheManagerOwnsStillWorkOnAResultScreen) {
    Prefs::SetInt("LevelIndex", 1);
    Start();
    LoseAndWaitForTheScreen();
    Tap(kSkip);
    EXPECT_EQ(Prefs::GetInt("LevelIndex"), 2);
    // Skipping from the lose screen moves 1 to 2 and must not count as a retry.
    EXPECT_EQ(recorder.Count("LevelRetry 1"), 0);
}

}  // namespace
