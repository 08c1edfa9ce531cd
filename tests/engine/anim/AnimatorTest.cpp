/*
 * Drives engine::Animator through a small JSON controller and checks its current state, its
 * normalized time and the triggers still set. The fixture writes the controller file before each
 * test, and MakeAnimator puts it on a fresh body. The tests then alternate calls on the animator
 * with stepped frames, because a trigger is taken up when a frame runs, not inside SetTrigger. The
 * last two tests load the animator from a template instead, to check copies and the errors for
 * unsound controllers.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/DataError.h"
#include "engine/scene/Scene.h"
#include "support/DataDirFixture.h"

namespace {

using engine::Animator;

// Idle loops; Attack plays once and returns to Idle at its end; Walk is reached from Idle only;
// Die from any state, once.
constexpr const char* kController = R"({
  "defaultState": "Idle",
  "states": [{"name": "Idle", "length": 1.0, "loop": true},
             {"name": "Walk", "length": 2.0, "loop": true},
             {"name": "Attack", "length": 0.5},
             {"name": "Die", "length": 1.0}],
  "transitions": [{"from": "Idle", "to": "Walk", "trigger": "Walk"},
                  {"from": "Walk", "to": "Idle", "trigger": "Stay"},
                  {"from": "Idle", "to": "Attack", "trigger": "Attack"},
                  {"from": "Walk", "to": "Attack", "trigger": "Attack"},
                  {"from": "Attack", "to": "Idle", "exitTime": 1.0},
                  {"from": "any", "to": "Die", "trigger": "Die", "canTransitionToSelf": false}]
})";

class AnimatorTest : public testsupport::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // MakeAnimator loads this path, so the file has to be in place before a test calls it.
        dir.Write("anim/body.json", kController);
    }
    // The animator stands in the controller's default state as soon as SetController returns; no
    // frame has to run first.
    Animator* MakeAnimator() {
        auto* a = Spawn("Body")->AddComponent<Animator>();
        engine::AssetRef<engine::AnimatorController> c;
        c.Load("anim/body.json");
        a->SetController(c);
        return a;
    }
    static std::string State(const Animator& a) { return a.currentStateName(); }
    // Normalized time is elapsed time over the state's length: 1.0 is the end of the state, and
    // for a loop the whole part counts finished rounds.
    static float Time(const Animator& a) { return a.GetCurrentAnimatorStateInfo(0).normalizedTime; }
};

TEST_F(AnimatorTest, StartsInTheDefaultStateAndTriggersFireTheirTransitionOnce) {
    Animator* a = MakeAnimator();
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    a->SetTrigger("Walk");
    Frames(1);
    auto info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Walk"));
    EXPECT_FALSE(info.IsName("Idle"));
    EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Walk"));
    EXPECT_FALSE(a->IsTriggerSet("Walk"));  // consumed by its transition
    // The frame that takes a transition leaves the new state at 0; its time grows from the next
    // frame on.
    EXPECT_FLOAT_EQ(info.normalizedTime, 0);
    Frames(10);
    EXPECT_EQ(State(*a), "Walk");
}

TEST_F(AnimatorTest, ATriggerWithNoTransitionFromTheStateWaitsUntilOneCanUseIt) {
    Animator* a = MakeAnimator();
    a->SetTrigger("Attack");
    Frames(1);
    ASSERT_EQ(State(*a), "Attack");
    a->SetTrigger("Walk");  // Attack has no "Walk" transition
    Frames(5);
    EXPECT_EQ(State(*a), "Attack");
    EXPECT_TRUE(a->IsTriggerSet("Walk"));
    // Five frames have already used about 0.083 s of Attack's 0.5 s, so this run passes its end.
    RunFor(0.5);  // Attack ends, back to Idle, which takes the waiting trigger
    Frames(1);
    EXPECT_EQ(State(*a), "Walk");
    EXPECT_FALSE(a->IsTriggerSet("Walk"));
}

TEST_F(AnimatorTest, ResetTriggerDropsAWaitingTrigger) {
    Animator* a = MakeAnimator();
    a->SetTrigger("Stay");  // no transition from Idle
    Frames(2);
    a->ResetTrigger("Stay");
    a->SetTrigger("Walk");
    Frames(1);
    ASSERT_EQ(State(*a), "Walk");
    // Walk does accept "Stay", so these frames would give a surviving trigger its chance to fire.
    Frames(3);
    EXPECT_EQ(State(*a), "Walk");  // "Stay" would have sent it back to Idle
}

TEST_F(AnimatorTest, ExitTimeReturnsAtTheEndOfANonLoopingState) {
    Animator* a = MakeAnimator();
    a->SetTrigger("Attack");
    Frames(1);
    // Attack lasts 0.5 s, so 0.45 s gives 0.9, still short of the exit time 1.0; the further 0.1 s
    // crosses it.
    RunFor(0.45);
    EXPECT_EQ(State(*a), "Attack");
    EXPECT_NEAR(Time(*a), 0.9f, 1e-3);
    RunFor(0.1);
    EXPECT_EQ(State(*a), "Idle");
}

TEST_F(AnimatorTest, AnyStateTransitionsReachEveryStateButNeverRestartThemselvesUnlessAllowed) {
    Animator* a = MakeAnimator();
    a->SetTrigger("Walk");
    Frames(1);
    a->SetTrigger("Die");
    Frames(1);
    ASSERT_EQ(State(*a), "Die");
    // Stops half-way through Die's one second, because at its end the time would hold at 1.0 and
    // could not be seen to grow.
    RunFor(0.5);
    float before = Time(*a);
    a->SetTrigger("Die");
    Frames(1);
    EXPECT_EQ(State(*a), "Die");
    EXPECT_GT(Time(*a), before);  // not restarted
    // A transition that is refused does not use up its trigger.
    EXPECT_TRUE(a->IsTriggerSet("Die"));
}

TEST_F(AnimatorTest, AnyStateTransitionsComeBeforeTheStatesOwn) {
    Animator* a = MakeAnimator();
    // Both triggers have a transition that Idle could take. Walk is set first and its transition
    // is listed first in the file, so neither order decides the outcome.
    a->SetTrigger("Walk");
    a->SetTrigger("Die");
    Frames(1);
    EXPECT_EQ(State(*a), "Die");
    EXPECT_TRUE(a->IsTriggerSet("Walk"));  // only one transition per frame
}

TEST_F(AnimatorTest, PlayFromATimeGrowsWithDtOverLengthAndCountsLoops) {
    Animator* a = MakeAnimator();
    // Play acts at once: state and time are checked before a frame has run.
    ASSERT_TRUE(a->Play("Walk", 0, 0.25f));
    EXPECT_EQ(State(*a), "Walk");
    EXPECT_FLOAT_EQ(Time(*a), 0.25f);
    // 1 s over Walk's 2 s adds 0.5 to the starting 0.25.
    Frames(60);  // one second of a two-second loop
    EXPECT_NEAR(Time(*a), 0.75f, 1e-4);
    Frames(120);
    EXPECT_NEAR(Time(*a), 1.75f, 1e-4);  // one whole loop done
    a->speed = 2;
    // Thirty frames at double speed count as 1 s, which adds 0.5 to 1.75.
    Frames(30);
    EXPECT_NEAR(Time(*a), 2.25f, 1e-4);
}

TEST_F(AnimatorTest, NonLoopingStatesHoldAtTheirEnd) {
    Animator* a = MakeAnimator();
    a->SetTrigger("Die");
    Frames(1);
    RunFor(3);
    EXPECT_EQ(State(*a), "Die");
    EXPECT_FLOAT_EQ(Time(*a), 1.0f);
    // A start time past the end is cut to 1.0 straight away for a state that does not loop.
    a->Play("Die", 0, 5.0f);
    EXPECT_FLOAT_EQ(Time(*a), 1.0f);
}

TEST_F(AnimatorTest, ARecordedStateCanBeReplayedByHashFromItsTime) {
    Animator* a = MakeAnimator();
    a->SetTrigger("Walk");
    Frames(1);
    // 0.8 s of Walk's 2 s is a normalized time of about 0.4.
    RunFor(0.8);
    auto saved = a->GetCurrentAnimatorStateInfo(0);
    a->SetTrigger("Attack");
    Frames(1);
    ASSERT_EQ(State(*a), "Attack");
    // The controller has no transition from Attack to Walk; Play goes there regardless, and takes
    // the state's hash as well as its name.
    ASSERT_TRUE(a->Play(saved.shortNameHash, 0, saved.normalizedTime));
    EXPECT_EQ(State(*a), "Walk");
    EXPECT_FLOAT_EQ(Time(*a), saved.normalizedTime);
    Frames(1);
    // One frame adds 1/60 s over Walk's length of 2 s, about 0.0083.
    EXPECT_NEAR(Time(*a), saved.normalizedTime + (1.0f / 60) / 2.0f, 1e-5);
}

TEST_F(AnimatorTest, UnknownStatesAndLayersChangeNothing) {
    Animator* a = MakeAnimator();
    EXPECT_FALSE(a->Play("Fly"));
    EXPECT_FALSE(a->Play(Animator::StringToHash("Fly")));
    EXPECT_FALSE(a->Play("Walk", 1));
    EXPECT_EQ(State(*a), "Idle");
    // Asking for a layer the animator does not have gives an info with hash 0, not the info of
    // layer 0.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).shortNameHash, 0);
    EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(1).IsName("Idle"));
}

TEST_F(AnimatorTest, ADisabledAnimatorIsPausedButKeepsItsTriggers) {
    Animator* a = MakeAnimator();
    a->Play("Walk", 0, 0.5f);
    a->SetEnabled(false);
    a->SetTrigger("Stay");
    // A running Walk would gain 0.25 in these thirty frames, and "Stay" would have sent it back to
    // Idle.
    Frames(30);
    EXPECT_EQ(State(*a), "Walk");
    EXPECT_FLOAT_EQ(Time(*a), 0.5f);
    a->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(State(*a), "Idle");
}

TEST_F(AnimatorTest, TemplatesLoadTheControllerAndCopiesStartFresh) {
    // The controller path and the speed come from the component's JSON here, so no SetController
    // call is needed.
    auto tmpl = engine::Assets::ParseTemplate(
        R"({"name": "Body", "components": [
             {"type": "Animator", "controller": "anim/body.json", "speed": 0.5}]})",
        "body");
    engine::GameObject* first = engine::Instantiate(*tmpl);
    Animator* a = first->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(State(*a), "Idle");
    EXPECT_FLOAT_EQ(a->speed, 0.5f);
    a->SetTrigger("Stay");
    a->Play("Walk");
    Frames(1);
    engine::GameObject* second = engine::Instantiate(*first);
    Animator* b = second->GetComponent<Animator>();
    EXPECT_EQ(State(*b), "Idle");
    EXPECT_FALSE(b->IsTriggerSet("Stay"));
    EXPECT_EQ(b->controller().Get(), a->controller().Get());  // one shared record
}

TEST_F(AnimatorTest, UnsoundControllersAreReportedWithFileAndField) {
    // Each controller breaks one rule, and field is the JSON path the error must name, down to the
    // index. Of two states called Idle the second is blamed, as $.states[1].name. A transition
    // with neither trigger nor exit time is blamed as a whole, since no single field of it is
    // wrong.
    struct Case {
        const char* json;
        const char* field;
    } cases[] = {
        {R"({"states": []})", "$.states"},
        {R"({"defaultState": "Run", "states": [{"name": "Idle"}]})", "$.defaultState"},
        {R"({"states": [{"name": "Idle"}, {"name": "Idle"}]})", "$.states[1].name"},
        {R"({"states": [{"name": "Idle", "length": 0}]})", "$.states[0].length"},
        {R"({"states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Run",
             "trigger": "Run"}]})",
         "$.transitions[0].to"},
        {R"({"states": [{"name": "Idle"}], "transitions": [{"from": "Walk", "to": "Idle",
             "trigger": "Stay"}]})",
         "$.transitions[0].from"},
        {R"({"states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Idle"}]})",
         "$.transitions[0]"},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each case gets its own file name, so the file in the error can be matched to its case
        // and a record loaded earlier cannot answer for it.
        std::string name = "anim/bad" + std::to_string(i++) + ".json";
        dir.Write(name, c.json);
        try {
            engine::Assets::ParseTemplate(
                R"({"name": "B", "components": [{"type": "Animator", "controller": ")" + name +
                    R"("}]})",
                "b");
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const engine::DataError& e) {
            EXPECT_EQ(e.field(), c.field) << c.json;
            EXPECT_NE(e.file().find(name), std::string::npos) << e.what();
        }
    }
}

}  // namespace
