// The townspeople's celebration of a won level, and the win screen six seconds after Win.

#include "game/level/LevelCompleteActions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralModel.h"
#include "game/neutrals/NeutralView.h"
#include "tests/game/ui/LevelLoopFixture.h"

namespace {

using Brakvale::Neutral;
using Brakvale::NeutralView;
using looptest::LevelLoopTest;

// Counts how often its object is shown.
class ShowCounter : public engine::ComponentOf<ShowCounter> {
  public:
    static constexpr const char* kTypeName = "ShowCounter";
    // Rises when the object becomes active, so a marker that is hidden when the counter is added
    // starts at zero.
    int shown = 0;

  protected:
    void OnEnable() override { ++shown; }
};

// The shorter way round between two angles: for 350 and 10 the difference is 340, and 360 - 340
// gives 20. The fmod first removes whole turns.
float YawDistance(float a, float b) {
    float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

class LevelCompleteActionsTest : public LevelLoopTest {
  protected:
    // The townspeople start-up placed, all but `n` of them killed, the survivors turned
    // different ways.
    std::vector<std::shared_ptr<Neutral>> Survivors(std::size_t n) {
        // A copy, since the deaths below shorten the registry's own list.
        auto all = *Brakvale::GameData::Instance().AllNeutrals();
        EXPECT_EQ(all.size(), 8u);
        for (std::size_t i = n; i < all.size(); ++i) all[i]->DieAction(0.0f);
        Frames(2);
        all.resize(n);
        // The survivors are exactly the first n, in their old order, so a test may use their
        // indexes.
        EXPECT_EQ(*Brakvale::GameData::Instance().AllNeutrals(), all);
        // Yaws run 0, 47, 94 and so on up to 329 for the eighth; none is 270, so everyone has to
        // turn for the later checks to hold.
        for (std::size_t i = 0; i < n; ++i)
            all[i]->View()->transform().SetEulerAngles({0, 47.0f * static_cast<float>(i), 0});
        return all;
    }
    // Raises Win and returns its time.
    double Win() {
        // Read before the event is raised, so the six seconds are counted from the moment of Win
        // itself.
        double t = engine::Time::Now();
        Raise(Events().MainEvents().Win);
        return t;
    }
};

TEST_F(LevelCompleteActionsTest, TheWinScreenIsAskedForSixSecondsAfterWinWhateverTheSurvivors) {
    for (std::size_t survivors : {1, 4, 8}) {
        SCOPED_TRACE(std::to_string(survivors) + " survivors");
        // Each count of survivors gets a fresh engine and level, so the recorder's count of one
        // belongs to this pass alone.
        ResetEngine();
        Start();
        auto people = Survivors(survivors);
        double win = Win();
        ASSERT_TRUE(RunUntil("ShowWinScreen", 7.0));
        ExpectSecondsAfter("ShowWinScreen", win, 6.0);
        // Long enough after the first request for a repeated one to show up.
        RunFor(3.0);
        EXPECT_EQ(recorder.Count("ShowWinScreen"), 1);
    }
}

TEST_F(LevelCompleteActionsTest, SurvivorsStopTurnToYaw270AndDance) {
    Start();
    auto people = Survivors(8);
    Win();
    for (auto& t : people) {
        // No frame has passed since Win, so the stop must happen while the event is being
        // delivered.
        EXPECT_FALSE(t->View()->agent->enabled()) << "stopped at once";
        EXPECT_FALSE(t->started());
    }
    // The turn is given 0.3 s, with two frames to spare before yaw and animation are read.
    RunFor(0.3 + 2 * kFrame);
    for (auto& t : people) {
        EXPECT_LT(YawDistance(t->View()->transform().eulerAngles().y, 270.0f), 0.01f);
        EXPECT_EQ(t->View()->model->anim->currentStateName(), "Dance");
    }
}

TEST_F(LevelCompleteActionsTest, ASingleHappyMarkerShowsInEachOfTheThreeCyclesAndEndsHidden) {
    Start();
    auto people = Survivors(2);
    NeutralView* view = people[0]->View();
    auto marker = view->happyEmojis[1];
    // With one marker left to choose from, every cycle has to use this one, which makes the count
    // of three exact.
    view->happyEmojis = {marker};
    auto* counter = marker->AddComponent<ShowCounter>();
    double win = Win();
    // One look into each two-second cycle: 0 to 2, 2 to 4 and 4 to 6 s after Win.
    for (double at : {1.0, 3.0, 5.0}) {
        // RunFor takes a duration, so the target time is turned into what is left of it; errors of
        // earlier runs do not add up.
        RunFor(win + at - engine::Time::Now());
        EXPECT_TRUE(marker->activeSelf()) << "cycle at " << at << " s";
    }
    RunFor(win + 6.0 + kFrame - engine::Time::Now());
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(counter->shown, 3);
}

TEST_F(LevelCompleteActionsTest, EachSurvivorShowsOneMarkerAtATime) {
    Start();
    auto people = Survivors(4);
    double win = Win();
    for (double at : {0.5, 2.5, 4.5}) {
        RunFor(win + at - engine::Time::Now());
        for (auto& t : people) {
            int active = 0;
            // Each active marker adds one, so two shown together would fail as well as none.
            for (auto& m : t->View()->happyEmojis) active += m->activeSelf();
            EXPECT_EQ(active, 1) << "at " << at << " s";
        }
    }
    // From 4.5 s to 6.5 s after Win, past the end of the last cycle.
    RunFor(2.0);
    for (auto& t : people)
        for (auto& m : t->View()->happyEmojis) EXPECT_FALSE(m->activeSelf());
}

// A victim held by a boss stays listed after its view went with the boss.
TEST_F(LevelCompleteActionsTest, ATownspersonWhoseViewIsGoneIsSkippedAndTheWinScreenStillComes) {
    Start();
    auto people = Survivors(3);
    // Only the view's object goes; the Neutral itself lives on in the registry and in `people`.
    // The frame after it lets the destruction take effect.
    engine::Destroy(&people[1]->View()->gameObject());
    Frames(1);
    ASSERT_EQ(people[1]->View(), nullptr);
    ASSERT_EQ(Brakvale::GameData::Instance().AllNeutrals()->size(), 3u) << "still listed";
    engine::LogCapture log;
    double win = Win();
    ASSERT_TRUE(RunUntil("ShowWinScreen", 7.0));
    ExpectSecondsAfter("ShowWinScreen", win, 6.0);
    for (int i : {0, 2})
        EXPECT_LT(YawDistance(people[i]->View()->transform().eulerAngles().y, 270.0f), 0.01f);
    // Leaving out the first letter matches both \"Error\" and \"error\".
    for (auto& line : log.Lines()) EXPECT_EQ(line.find("rror"), std::string::npos) << line;
}

TEST_F(LevelCompleteActionsTest, ADeathDuringTheCelebrationLeavesNoMarkerShowing) {
    Start();
    auto people = Survivors(2);
    double win = Win();
    // One second in, the first cycle is running and a marker is up, so the death has something to
    // clear.
    RunFor(win + 1.0 - engine::Time::Now());
    people[0]->DieAction(0.0f);
    RunFor(win + 6.0 + kFrame - engine::Time::Now());
    for (auto& t : people) {
        // This death leaves the view in place, so its markers can still be inspected.
        ASSERT_NE(t->View(), nullptr);
        for (auto& m : t->View()->happyEmojis) EXPECT_FALSE(m->activeSelf());
    }
    EXPECT_EQ(recorder.Count("ShowWinScreen"), 1);
}

}  // namespace
