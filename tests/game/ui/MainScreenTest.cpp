// The play screen: hint, death counter with portraits, boss countdown, and the two ways it
// loses the level.

#include "game/ui/MainScreen.h"

#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "game/ui/NeutralAvatar.h"
#include "game/ui/UIManager.h"
#include "tests/game/ui/LevelLoopFixture.h"

namespace {

using Brakvale::MainScreen;
using looptest::LevelLoopTest;

class MainScreenTest : public LevelLoopTest {
  protected:
    // Looks the screen up on each call, so it is right after ResetEngine has replaced the scene; a
    // reference kept from before the reset is not. It also finds the screen once it has been
    // deactivated.
    MainScreen& Screen() {
        auto* go = engine::SceneManager::Instance().Find("Canvas/MainScreen");
        EXPECT_NE(go, nullptr);
        return *go->GetComponent<MainScreen>();
    }
    void Kill(int n) {
        // Raises the event without a townsperson, so the counter and portraits are tested on their
        // own and the level's population stays as it was.
        for (int i = 0; i < n; ++i) Events().NeutralEvents().NeutralKilled.Raise(nullptr);
    }
    std::vector<engine::RectTransform*> Portraits() {
        std::vector<engine::RectTransform*> out;
        // Children without a NeutralAvatar are skipped, so other objects in the panel do not count
        // as deaths.
        for (auto& c : Screen().deathAvatarsPanel->transform().Children())
            if (c->GetComponent<Brakvale::NeutralAvatar>())
                out.push_back(c->GetComponent<engine::RectTransform>());
        return out;
    }
    // The label is hidden by a zero scale, not by deactivation, so its scale tells whether it
    // shows.
    float TimerScale() { return Screen().timerLbl->transform().localScale().x; }
};

TEST_F(MainScreenTest, ALevelStartsAtNoDeathsWithTheCountdownHidden) {
    Start();
    auto& s = Screen();
    EXPECT_EQ(s.neutralsCountLbl->text, "0/8");
    EXPECT_EQ(s.killedNeutrals, 0);
    EXPECT_EQ(s.timerLbl->transform().localScale(), (engine::Vec3{0, 0, 0}));
    EXPECT_TRUE(Portraits().empty());
    EXPECT_TRUE(s.hintLbl->gameObject().activeSelf());
}

TEST_F(MainScreenTest, TheHintFadesAfterThreeSecondsAndIsGoneAtThreePointThree) {
    Boot();
    double enabled = engine::Time::Now();  // the screen is enabled as the scene loads
    Frames(1);
    auto& hint = *Screen().hintLbl;
    // Stops half a frame short of three seconds, so that rounding in the frame times cannot let
    // the fade begin early.
    RunFor(enabled + 3.0 - engine::Time::Now() - 0.5 * kFrame);
    EXPECT_TRUE(hint.gameObject().activeSelf());
    EXPECT_FLOAT_EQ(hint.color.a, 1.0f);
    // Lands about 3.14 s after enabling, near the middle of the 0.3 s fade.
    RunFor(0.15);
    EXPECT_LT(hint.color.a, 1.0f) << "fading";
    RunFor(enabled + 3.3 + 2 * kFrame - engine::Time::Now());
    EXPECT_FALSE(hint.gameObject().activeSelf());
    RunFor(5.0);
    EXPECT_FALSE(hint.gameObject().activeSelf());
}

TEST_F(MainScreenTest, DeathsAreCountedWithAPortraitEachAndTheEighthLoses) {
    struct Case {
        int deaths;
        const char* counter;
        int loses;
    };
    // The level is lost at eight or more deaths, and each further death raises Lose again: nine
    // deaths give two. No frame runs between the kills and the checks, so on this path
    // ShowLoseScreen follows Lose at once, without the countdown's second of delay.
    for (Case c : {Case{1, "1/8", 0}, Case{7, "7/8", 0}, Case{8, "8/8", 1}, Case{9, "9/8", 2}}) {
        SCOPED_TRACE(c.deaths);
        // Also empties the recorder, so each case sees a single LevelStarted.
        ResetEngine();
        Start();
        Kill(c.deaths);
        EXPECT_EQ(Screen().neutralsCountLbl->text, c.counter);
        EXPECT_EQ(static_cast<int>(Portraits().size()), c.deaths);
        EXPECT_EQ(recorder.Count("Lose"), c.loses);
        EXPECT_EQ(recorder.Count("ShowLoseScreen"), c.loses);
        std::vector<std::string> expected{"LevelStarted 0"};
        for (int i = 0; i < c.loses; ++i)
            expected.insert(expected.end(), {"Lose", "ShowLoseScreen", "LevelFailed 0"});
        EXPECT_EQ(recorder.Names(), expected) << "Lose comes before ShowLoseScreen";
    }
}

TEST_F(MainScreenTest, PortraitsLineUpInsideThePanelWithoutOverlapping) {
    Start();
    Kill(8);
    auto portraits = Portraits();
    ASSERT_EQ(portraits.size(), 8u);
    engine::ScreenRect panel = Screen().deathAvatarsPanel->screenRect();
    for (std::size_t i = 0; i < portraits.size(); ++i) {
        engine::ScreenRect a = portraits[i]->screenRect();
        // Half a unit of tolerance absorbs rounding in the layout.
        EXPECT_GE(a.x, panel.x - 0.5f) << i;
        EXPECT_LE(a.x + a.width, panel.x + panel.width + 0.5f) << i;
        EXPECT_GE(a.y, panel.y - 0.5f) << i;
        EXPECT_LE(a.y + a.height, panel.y + panel.height + 0.5f) << i;
        for (std::size_t j = 0; j < i; ++j) {
            engine::ScreenRect b = portraits[j]->screenRect();
            // Touching edges count as apart, so portraits may stand side by side without a gap.
            bool apart = a.x >= b.x + b.width || b.x >= a.x + a.width || a.y >= b.y + b.height ||
                         b.y >= a.y + a.height;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }
}

TEST_F(MainScreenTest, ARunOutCountdownLosesAtTwentyPointFiveAndAsksForTheScreenASecondLater) {
    Start();
    auto& s = Screen();
    Raise(Events().UiEvents().StartBossTimer);
    double started = engine::Time::Now();
    std::vector<std::string> shown;
    while (recorder.Count("ShowLoseScreen") == 0 && engine::Time::Now() < started + 25) {
        Frames(1);
        // Notes the text only when it changes, which gives 21 entries, from the initial 20 down to
        // 0, however many frames a number stays up.
        if (shown.empty() || shown.back() != s.timerLbl->text) shown.push_back(s.timerLbl->text);
    }
    ExpectSecondsAfter("Lose", started, 20.5);
    ExpectSecondsAfter("ShowLoseScreen", recorder.TimeOf("Lose"), 1.0);
    std::vector<std::string> expected{"20"};  // the design-time text until the first step
    for (int v = 19; v >= 0; --v) expected.push_back(std::to_string(v));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(s.neutralsCountLbl->text, "0/8");
    EXPECT_EQ(recorder.Count("LevelFailed 0"), 1);
}

TEST_F(MainScreenTest, ABossLeftAliveLosesTheLevelWhenItsCountdownRunsOut) {
    // The scene loader reads this flag when the scene loads, so it must be set before
    // StartWithSteps.
    withWaves = true;
    Brakvale::LevelStep boss, later;
    boss.delay = 1.0f;
    boss.enemyType = Brakvale::EnemyType::boss;
    boss.enemiesCount = 1;
    later.stepType = Brakvale::StepType::afterKill;
    later.delay = 60.0f;  // the level cannot be won before the countdown ends
    StartWithSteps({boss, later});
    // The limit leaves room for the boss's 1 s delay and the 21.5 s from countdown to lose screen.
    // The exact times are then measured from the recorded StartBossTimer.
    ASSERT_TRUE(RunUntil("ShowLoseScreen", 25.0));
    double started = recorder.TimeOf("StartBossTimer");
    ASSERT_GE(started, 0.0);
    ExpectSecondsAfter("Lose", started, 20.5);
    ExpectSecondsAfter("ShowLoseScreen", started, 21.5);
    EXPECT_EQ(recorder.Count("Lose"), 1) << "fewer than eight eaten meanwhile";
    EXPECT_EQ(recorder.Count("LevelFailed 0"), 1);
}

TEST_F(MainScreenTest, ABossKilledDuringTheCountdownStopsItAndTheLabelShrinksAway) {
    Start();
    Raise(Events().UiEvents().StartBossTimer);
    RunFor(5.0);
    // Proves the label had grown into view, so the zero checked below comes from the stop.
    EXPECT_GT(TimerScale(), 0.4f);
    Raise(Events().UiEvents().StopBossTimer);
    RunFor(0.3 + kFrame);
    EXPECT_FLOAT_EQ(TimerScale(), 0.0f);
    // Runs past 25 s since the start, well beyond the 20.5 s at which a live countdown would have
    // lost the level.
    RunFor(20.0);
    EXPECT_EQ(recorder.Count("Lose"), 0);
    EXPECT_FLOAT_EQ(TimerScale(), 0.0f);
}

// The boss shot dead in the second between a run-out countdown's Lose and its lose screen: the
// level is lost and must still end with the lose screen.
TEST_F(MainScreenTest, ABossKilledAfterTheCountdownRanOutStillGetsTheLoseScreen) {
    Start();
    Raise(Events().UiEvents().StartBossTimer);
    double started = engine::Time::Now();
    ASSERT_TRUE(RunUntil("Lose", 25.0));
    // A quarter second falls inside the one-second gap between Lose and ShowLoseScreen. The stop
    // must neither cancel the pending screen nor shift it from 21.5 s.
    RunFor(0.25);
    Raise(Events().UiEvents().StopBossTimer);
    ASSERT_TRUE(RunUntil("ShowLoseScreen", 2.0));
    ExpectSecondsAfter("ShowLoseScreen", started, 21.5);
    EXPECT_EQ(recorder.Count("Lose"), 1);
}

TEST_F(MainScreenTest, StoppingWithoutACountdownOnlyKeepsTheLabelHidden) {
    Start();
    Raise(Events().UiEvents().StopBossTimer);
    RunFor(1.0);
    EXPECT_FLOAT_EQ(TimerScale(), 0.0f);
    EXPECT_EQ(recorder.Count("Lose"), 0);
}

TEST_F(MainScreenTest, ASecondCountdownRunsBesideTheFirstAndAStopEndsOnlyTheNewer) {
    Start();
    Raise(Events().UiEvents().StartBossTimer);
    double first = engine::Time::Now();
    // The first countdown starts at 0 s, the second at 2 s, and the stop comes at 3 s. Lose at
    // 20.5 s must be the first one's; the second would have raised it at 22.5 s, which the last
    // five seconds cover.
    RunFor(2.0);
    Raise(Events().UiEvents().StartBossTimer);
    RunFor(1.0);
    Raise(Events().UiEvents().StopBossTimer);
    ASSERT_TRUE(RunUntil("Lose", 25.0));
    ExpectSecondsAfter("Lose", first, 20.5);
    RunFor(5.0);
    EXPECT_EQ(recorder.Count("Lose"), 1);
}

TEST_F(MainScreenTest, AfterWinNeitherDeathsNorTheCountdownLoseTheLevel) {
    Start();
    Raise(Events().UiEvents().StartBossTimer);
    RunFor(1.0);
    Raise(Events().MainEvents().Win);
    Kill(8);
    EXPECT_EQ(Screen().neutralsCountLbl->text, "8/8") << "deaths are still counted";
    EXPECT_EQ(Portraits().size(), 8u);
    RunFor(5.5);  // the win screen has been asked for; the play screen fades out
    // Brings the total to 26.5 s, past both the countdown's 20.5 s and the lose screen's 21.5 s.
    RunFor(20.0);
    EXPECT_EQ(recorder.Count("Lose"), 0);
    EXPECT_EQ(recorder.Count("ShowLoseScreen"), 0);
    EXPECT_EQ(recorder.Count("ShowWinScreen"), 1);
}

TEST_F(MainScreenTest, DeactivatedAtTheEndOfTheFadeItHearsNoMoreDeaths) {
    Start();
    Kill(8);
    // The eighth death loses the level and starts the 0.3 s fade. A ninth before its end would
    // still count, as the "9/8" case shows; after it the screen is inactive and the counter stays
    // at 8/8.
    RunFor(0.3 + kFrame);
    EXPECT_FALSE(Screen().gameObject().activeSelf());
    Kill(1);
    EXPECT_EQ(Screen().neutralsCountLbl->text, "8/8");
    EXPECT_EQ(recorder.Count("Lose"), 1);
}

}  // namespace
