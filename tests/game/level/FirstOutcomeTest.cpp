// An attempt keeps its first outcome: a level lost before its last step is never won, and a
// level won is never lost afterwards, with the real sequencer, play screen and celebration.

#include <gtest/gtest.h>

#include "engine/ui/UI.h"
#include "game/neutrals/Neutral.h"
#include "tests/game/ui/LevelLoopFixture.h"

namespace {

using Brakvale::LevelStep;
using Brakvale::StepType;
using looptest::LevelLoopTest;

// Runs the level on a step list of its own, so the moment of Win is fixed by the delay alone and
// townspeople can be killed on either side of it.
class FirstOutcomeTest : public LevelLoopTest {
  protected:
    void SetUp() override {
        // Has to be set before the base SetUp, which prepares the level.
        withWaves = true;
        LevelLoopTest::SetUp();
    }
    // A last step that spawns nobody, `delay` seconds into the level.
    static std::vector<LevelStep> LastStepAfter(float delay) {
        LevelStep s;
        s.stepType = StepType::time;
        s.delay = delay;
        s.enemiesCount = 0;
        return {s};
    }
    static void KillEveryTownsperson() {
        // Works on a copy, because deaths take townspeople off the shared list and would break a
        // loop over it.
        auto all = *Brakvale::GameData::Instance().AllNeutrals();
        for (auto& n : all) n->DieAction(0.0f);
    }
};

TEST_F(FirstOutcomeTest, ALevelLostBeforeItsLastStepIsNeverWon) {
    StartWithSteps(LastStepAfter(4.0f));
    RunFor(1.0);
    KillEveryTownsperson();
    // Without the loss, Win would come at 4 s and its screen six seconds later, at 10 s; this run
    // goes on to 16 s.
    RunFor(15.0);
    EXPECT_EQ(recorder.Count("Lose"), 1);
    EXPECT_EQ(recorder.Count("ShowLoseScreen"), 1);
    EXPECT_EQ(recorder.Count("Win"), 0);
    EXPECT_EQ(recorder.Count("ShowWinScreen"), 0);
    EXPECT_FALSE(engine::SceneManager::Instance().Find("Canvas/WinScreen")->activeSelf());
    // The button of a hidden screen takes no click, so the attempt can only end as a retry.
    EXPECT_FALSE(engine::UI::ClickByPath("Canvas/WinScreen/ContinueButton"));
    EXPECT_TRUE(engine::UI::ClickByPath("Canvas/LoseScreen/TryAgainButton"));
    Frames(2);
    EXPECT_EQ(recorder.Count("LevelComplete 0"), 0);
    EXPECT_EQ(recorder.Count("LevelRetry 0"), 1);
}

TEST_F(FirstOutcomeTest, ALevelWonIsNotLostByLaterDeaths) {
    StartWithSteps(LastStepAfter(1.0f));
    ASSERT_TRUE(RunUntil("Win", 2.0));
    double win = recorder.TimeOf("Win");
    RunFor(1.0);
    // About 2 s into the level: after Win at 1 s and before its screen at 7 s.
    KillEveryTownsperson();
    ASSERT_TRUE(RunUntil("ShowWinScreen", 6.0));
    ExpectSecondsAfter("ShowWinScreen", win, 6.0);
    EXPECT_EQ(recorder.Count("Lose"), 0);
    EXPECT_EQ(recorder.Count("ShowLoseScreen"), 0);
    auto* counter = engine::SceneManager::Instance().Find("Canvas/MainScreen/NeutralsCountLbl");
    EXPECT_EQ(counter->GetComponent<engine::Text>()->text, "8/8") << "deaths are still counted";
    RunFor(0.3 + kFrame);
    Tap("Canvas/WinScreen/ContinueButton");
    EXPECT_EQ(recorder.Count("LevelComplete 0"), 1);
    EXPECT_EQ(recorder.Count("LevelFailed 0"), 0);
}

}  // namespace
