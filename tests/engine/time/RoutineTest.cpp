/*
 * Checks when coroutines run by a component start, resume and end, and when delayed tasks fire.
 * The routines write named marks with the current engine time into a log owned by the fixture, and
 * the tests step time forward and look at which marks exist and when they were made. Later tests
 * give delayed tasks small callbacks that record whether, when and in what order they ran.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/time/DelayedTasks.h"
#include "engine/time/Routine.h"
#include "support/EngineFixture.h"

namespace {

using engine::Time;

struct Log {
    std::vector<std::pair<std::string, double>> marks;
    void Mark(const std::string& m) { marks.emplace_back(m, Time::Now()); }
    bool Has(const std::string& m) const {
        for (auto& [k, t] : marks)
            if (k == m) return true;
        return false;
    }
    // Gives the time of the first mark with that name, even if it was made several times, or -1 if
    // there is none.
    double At(const std::string& m) const {
        for (auto& [k, t] : marks)
            if (k == m) return t;
        return -1;
    }
};

class Owner : public engine::ComponentOf<Owner> {
  public:
    static constexpr const char* kTypeName = "RoutineOwner";
    // Has to be set before a routine starts, as the routines use it without a check. MakeOwner
    // does so.
    Log* log = nullptr;

    engine::Routine Steps(double wait) {
        log->Mark("begin");
        co_await engine::WaitForSeconds(wait);
        log->Mark("after-wait");
        co_await engine::NextFrame{};
        log->Mark("next-frame");
    }
    // Never finishes by itself, so if its ticks stop, something from outside has ended it.
    engine::Routine Forever() {
        for (;;) {
            log->Mark("tick");
            co_await engine::WaitForSeconds(0.1);
        }
    }
    engine::Routine DeactivateSelf() {
        log->Mark("before");
        co_await engine::WaitForSeconds(0.1);
        gameObject().SetActive(false);  // ends this very routine
        log->Mark("same-step");         // still runs to the next suspension
        co_await engine::NextFrame{};
        log->Mark("never");
    }
};

class RoutineTest : public testsupport::EngineTest {
  protected:
    Owner* MakeOwner() {
        auto* go = Spawn("owner");
        auto* o = go->AddComponent<Owner>();
        o->log = &log;
        return o;
    }
    Log log;
};

TEST_F(RoutineTest, RunsToTheFirstWaitInsideTheStartingCall) {
    auto* o = MakeOwner();
    auto h = o->StartRoutine(o->Steps(0.5));
    EXPECT_TRUE(log.Has("begin"));
    EXPECT_FALSE(log.Has("after-wait"));
    EXPECT_TRUE(engine::Routines::IsRunning(h));
}

TEST_F(RoutineTest, WaitForSecondsResumesInTheFirstFrameThatReachesTheWait) {
    // Moves the clock on first, so that a wait measured from zero instead of from the start of the
    // routine would be noticed.
    Frames(3);
    auto* o = MakeOwner();
    double start = Time::Now();
    o->StartRoutine(o->Steps(0.5));
    RunFor(0.49);
    EXPECT_FALSE(log.Has("after-wait"));
    // Brings the total to 0.51 seconds, just past the wait of 0.5; at 0.49 the routine must still
    // be waiting.
    RunFor(0.02);
    ASSERT_TRUE(log.Has("after-wait"));
    EXPECT_NEAR(log.At("after-wait") - start, 0.5, 1e-6);
    Frames(1);
    EXPECT_TRUE(log.Has("next-frame"));
    EXPECT_EQ(engine::Routines::Count(), 0u) << "finished routines are gone";
}

TEST_F(RoutineTest, ZeroWaitStillResumesOnALaterFrame) {
    auto* o = MakeOwner();
    Frames(1);
    o->StartRoutine(o->Steps(0));
    EXPECT_FALSE(log.Has("after-wait"));
    // One frame carries the routine past the zero wait but no further: the NextFrame after it
    // needs a frame of its own.
    Frames(1);
    EXPECT_TRUE(log.Has("after-wait"));
    EXPECT_FALSE(log.Has("next-frame"));
}

TEST_F(RoutineTest, EndedByStopDeactivationOrDestructionAndNeverResumed) {
    enum class End { Stop, Deactivate, Destroy, DisableComponent };
    for (End how : {End::Stop, End::Deactivate, End::Destroy, End::DisableComponent}) {
        // Each way of ending starts from a fresh engine. Owners from the round before must not be
        // used after this.
        engine::Engine::Reset();
        log.marks.clear();
        auto* o = MakeOwner();
        auto h = o->StartRoutine(o->Forever());
        // Ticks fall at about 0, 0.1 and 0.2 seconds, which gives the three asked for below. The
        // next is due near 0.3.
        RunFor(0.25);
        std::size_t ticks = log.marks.size();
        ASSERT_GE(ticks, 3u);
        switch (how) {
            case End::Stop:
                o->StopRoutine(h);
                break;
            case End::Deactivate:
                o->gameObject().SetActive(false);
                break;
            case End::Destroy:
                engine::Destroy(&o->gameObject());
                break;
            case End::DisableComponent:
                o->SetEnabled(false);
                break;
        }
        // Destruction is carried out at the end of a frame, so that case needs one before the
        // routine can be expected gone.
        Frames(1);
        EXPECT_FALSE(engine::Routines::IsRunning(h));
        RunFor(1.0);
        EXPECT_EQ(log.marks.size(), ticks) << "case " << static_cast<int>(how);
        // Only here can the object be switched on again, and the tick count must still not grow.
        if (how == End::Deactivate) {
            o->gameObject().SetActive(true);
            RunFor(0.5);
            EXPECT_EQ(log.marks.size(), ticks) << "reactivation does not revive routines";
        }
    }
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnerEndsSafely) {
    auto* o = MakeOwner();
    o->StartRoutine(o->DeactivateSelf());
    RunFor(0.5);
    EXPECT_TRUE(log.Has("same-step"));
    EXPECT_FALSE(log.Has("never"));
    EXPECT_EQ(engine::Routines::Count(), 0u);
}

TEST_F(RoutineTest, AnInactiveComponentCannotStartRoutines) {
    auto* o = MakeOwner();
    o->gameObject().SetActive(false);
    auto h = o->StartRoutine(o->Steps(0.1));
    // The handle tests false and not even the first mark is made, so the routine's body was never
    // entered.
    EXPECT_FALSE(h);
    EXPECT_FALSE(log.Has("begin"));
}

TEST_F(RoutineTest, DelayedTasksRunOnceAfterTheirDelayAndSurviveSceneLoads) {
    int runs = 0;
    double at = -1;
    engine::DelayedTasks::After(0.3, [&] {
        ++runs;
        at = Time::Now();
    });
    // Adds 100 so that a cancelled task which ran anyway could not be mistaken for the other one.
    auto cancelled = engine::DelayedTasks::After(0.1, [&] { runs += 100; });
    engine::DelayedTasks::Cancel(cancelled);
    engine::SceneManager::Instance().UnloadAll();
    RunFor(0.29);
    EXPECT_EQ(runs, 0);
    RunFor(0.5);
    EXPECT_EQ(runs, 1);
    // The task runs in a frame and not at an exact moment, so it may be late by up to one frame.
    EXPECT_NEAR(at, 0.3, 1.0 / 60.0);
}

TEST_F(RoutineTest, ADelayedTaskCancelledByAnotherDueInTheSameFrameDoesNotRun) {
    std::vector<std::string> ran;
    // Captured by reference because the id exists only once the second task has been made. The
    // first callback reads it later, when it runs.
    std::uint64_t second = 0;
    engine::DelayedTasks::After(0.1, [&] {
        ran.push_back("first");
        engine::DelayedTasks::Cancel(second);
    });
    second = engine::DelayedTasks::After(0.1, [&] { ran.push_back("second"); });
    RunFor(0.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    EXPECT_EQ(engine::DelayedTasks::Count(), 0u);
}

}  // namespace

namespace {

TEST_F(RoutineTest, DelayedTasksDueInOneFrameRunEarliestFirst) {
    std::vector<int> order;
    engine::DelayedTasks::After(0.5, [&] { order.push_back(2); });
    engine::DelayedTasks::After(0.3, [&] { order.push_back(1); });
    engine::DelayedTasks::After(0.5, [&] { order.push_back(3); });
    // The two tasks with a delay of 0.5 are due at the same moment and keep the order in which
    // they were added, behind the one at 0.3.
    Frames(1, 1.0);  // one long frame: all three are due together
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
