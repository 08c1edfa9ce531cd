/*
 * Drives float and transform tweens, alone and inside sequences, through simulated engine frames
 * and checks the value, the handle and the callbacks at chosen moments. A tween reads and writes
 * through a getter and a setter, so the tests watch plain variables or transforms. Where exact
 * timing matters, a test runs one frame before it starts counting, since the frame a tween is
 * created in does not advance it. The later tests cover kills from inside callbacks and targets
 * that are destroyed while a tween runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/log/Log.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "support/EngineFixture.h"

namespace {

using engine::Ease;
using engine::Tweens;

class TweenTest : public testsupport::EngineTest {
  protected:
    // Each test gets a new fixture and so starts at 0, but a test that loops over cases has to
    // zero this itself.
    float value = 0;
    engine::TweenRef FloatTo(float end, float duration) {
        return Tweens::To([this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
};

TEST_F(TweenTest, DefaultEaseIsOutQuadAndTheTweenEndsOnTime) {
    int completed = 0;
    FloatTo(10, 1.0f).OnComplete([&] { ++completed; });
    Frames(1);  // the creation frame does not advance it
    EXPECT_FLOAT_EQ(value, 0);
    RunFor(0.5);
    EXPECT_NEAR(value, 10 * engine::Evaluate(Ease::OutQuad, 0.5f), 1e-3);
    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, so 7.5 of 10. The literal pins the curve
    // itself, which the line above would miss if Evaluate were wrong too.
    EXPECT_NEAR(value, 7.5f, 1e-3);
    // 0.5 + 0.49 = 0.99 s is just short of the end, and 0.02 s more crosses it.
    RunFor(0.49);
    EXPECT_EQ(completed, 0);
    RunFor(0.02);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(value, 10);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, EasesMapTheEndsToTheEnds) {
    // Walks the enum by number with Flash as the upper bound, so an ease numbered after Flash
    // would not be checked.
    for (int e = 0; e <= static_cast<int>(Ease::Flash); ++e) {
        EXPECT_NEAR(engine::Evaluate(static_cast<Ease>(e), 0), 0, 1e-5) << e;
        EXPECT_NEAR(engine::Evaluate(static_cast<Ease>(e), 1), 1, 1e-5) << e;
    }
}

TEST_F(TweenTest, LoopsRestartOrYoyo) {
    struct Case {
        engine::LoopType type;
        // 1.25 s into 1 s cycles is a quarter of the second one: Restart climbs from 0 again to
        // 2.5, Yoyo comes back down from 10 to 7.5.
        float atQuarterOfSecondCycle;
    } cases[] = {{engine::LoopType::Restart, 2.5f}, {engine::LoopType::Yoyo, 7.5f}};
    for (auto& c : cases) {
        engine::Engine::Reset();
        value = 0;
        int completed = 0;
        FloatTo(10, 1.0f).SetEase(Ease::Linear).SetLoops(2, c.type).OnComplete([&] {
            ++completed;
        });
        Frames(1);
        RunFor(1.25);
        EXPECT_NEAR(value, c.atQuarterOfSecondCycle, 1e-3);
        // 2.05 s in total passes both cycles. Yoyo finishes on its way back at 0, Restart at 10,
        // and completion fires once for the whole tween, not once per cycle.
        RunFor(0.8);
        EXPECT_EQ(completed, 1);
        EXPECT_NEAR(value, c.type == engine::LoopType::Yoyo ? 0.0f : 10.0f, 1e-4);
    }
}

TEST_F(TweenTest, EndlessLoopsRunUntilKilledWithoutCompleting) {
    int completed = 0;
    // A loop count of -1 repeats without end; the 5 s below are 25 cycles of 0.2 s.
    auto t = FloatTo(1, 0.2f).SetLoops(-1, engine::LoopType::Yoyo).OnComplete([&] { ++completed; });
    RunFor(5);
    EXPECT_TRUE(t.IsActive());
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, KillWithoutCompletionStopsWhereItIs) {
    int completed = 0;
    auto t = FloatTo(10, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Frames(1);
    RunFor(0.5);
    float mid = value;
    t.Kill();
    RunFor(1);
    EXPECT_FLOAT_EQ(value, mid);
    EXPECT_EQ(completed, 0);
    t.Kill();  // a stale handle does nothing
    auto u = FloatTo(20, 1.0f).OnComplete([&] { ++completed; });
    // Kill(true) writes the end value and calls OnComplete at once, with no frame in between. The
    // count of 1 also shows that the earlier plain kill added nothing.
    u.Kill(true);
    EXPECT_FLOAT_EQ(value, 20);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, SpeedBasedDurationComesFromTheDistance) {
    auto* go = Spawn("bullet");
    // With SetSpeedBased the 100 is units per second, not seconds: 50 units / 100 = 0.5 s, so 0.25
    // s reaches z = 25.
    auto t =
        engine::MoveTo(go->transform(), {0, 0, 50}, 100.0f).SetSpeedBased().SetEase(Ease::Linear);
    Frames(1);
    RunFor(0.25);
    EXPECT_NEAR(go->transform().position().z, 25.0f, 1e-3);
    EXPECT_NEAR(t.Duration(), 0.5f, 1e-5);
    RunFor(0.26);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FLOAT_EQ(go->transform().position().z, 50.0f);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedDiesSilently) {
    auto* go = Spawn("mover");
    int completed = 0;
    auto t = engine::MoveTo(go->transform(), {10, 0, 0}, 1.0f).OnComplete([&] { ++completed; });
    // The callback would run at 0.5 s, after the scale tween, but the object goes at 0.2 s.
    // SetTarget ties the sequence to the transform through a weak reference, because the callback
    // itself refers to nothing that dies with the object.
    auto seq = Tweens::Sequence();
    seq.Append(engine::ScaleTo(go->transform(), 2.0f, 0.5f))
        .AppendCallback([&] { ++completed; })
        .SetTarget(go->transform().weak_from_this());
    RunFor(0.2);
    engine::Destroy(go);
    RunFor(2);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_EQ(Tweens::ActiveSequenceCount(), 0);
}

TEST_F(TweenTest, SequencesRunTweensIntervalsAndCallbacksInOrder) {
    std::vector<std::string> order;
    float b = 0;
    auto seq = Tweens::Sequence();
    // Timeline: the first tween runs from 0 to 0.5 s, the interval to 0.75 s, the callback fires
    // there, and the second tween runs to 1.25 s.
    seq.Append(FloatTo(1, 0.5f).OnComplete([&] { order.push_back("a-done"); }))
        .AppendInterval(0.25f)
        .AppendCallback([&] {
            order.push_back("callback@" + std::to_string(engine::Time::Now()).substr(0, 4));
        })
        .Append(Tweens::To([&] { return b; }, [&](float v) { b = v; }, 5, 0.5f))
        .OnComplete([&] { order.push_back("seq-done"); });
    Frames(1);
    double t0 = engine::Time::Now();
    // 0.6 s falls inside the interval, so neither the callback nor the second tween may have
    // started.
    RunFor(0.6);
    EXPECT_EQ(order, (std::vector<std::string>{"a-done"}));
    EXPECT_FLOAT_EQ(b, 0) << "the second tween has not begun";
    RunFor(0.7);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[2], "seq-done");
    EXPECT_FLOAT_EQ(b, 5);
    // The handle outlives its sequence and then reports a duration of 0.
    EXPECT_NEAR(seq.Duration(), 0, 1e-6) << "a finished sequence is gone";
    (void)t0;
}

TEST_F(TweenTest, KillingASequenceRunsNoneOfItsLaterCallbacks) {
    int calls = 0;
    auto seq = Tweens::Sequence();
    seq.AppendInterval(0.5f).AppendCallback([&] { ++calls; }).OnComplete([&] { ++calls; });
    RunFor(0.2);
    seq.Kill();
    RunFor(1);
    EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, CapacityIsSetAndGrowsWithOneWarning) {
    Tweens::Init();
    Tweens::SetCapacity(2, 1);
    EXPECT_EQ(Tweens::TweenCapacity(), 2);
    engine::LogCapture cap;
    // All five must run although only two fit the set capacity, and the growth may log only one
    // line that mentions it.
    for (int i = 0; i < 5; ++i) FloatTo(1, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 5);
    int warnings = 0;
    for (auto& l : cap.Lines()) warnings += l.find("capacity") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

}  // namespace

namespace {

TEST_F(TweenTest, JoinRunsBesideTheLastAppendedAndInsertAtATime) {
    float a = 0, b = 0, c = 0;
    auto to = [](float& v, float end, float d) {
        return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, d)
            .SetEase(Ease::Linear);
    };
    auto seq = Tweens::Sequence();
    // a runs from 0 to 1 s, b from 0 to 0.5 s and c from 0.5 to 1 s. At 0.75 s c is halfway. The
    // length is the latest end, 1 s, not the sum of the parts.
    seq.Append(to(a, 1, 1.0f)).Join(to(b, 1, 0.5f)).Insert(0.5f, to(c, 1, 0.5f));
    Frames(1);
    RunFor(0.25);
    EXPECT_NEAR(a, 0.25f, 1e-3);
    EXPECT_NEAR(b, 0.5f, 1e-3) << "joined: starts with the appended tween";
    EXPECT_FLOAT_EQ(c, 0) << "inserted at 0.5 s";
    RunFor(0.5);
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_NEAR(c, 0.5f, 1e-3);
    EXPECT_NEAR(seq.Duration(), 1.0f, 1e-5);
}

TEST_F(TweenTest, ASequenceLoopsItsWholeCycle) {
    int callbacks = 0, completions = 0;
    auto seq = Tweens::Sequence();
    // One cycle lasts 0.2 s, so the callback fires at about 0.2, 0.4 and 0.6 s: twice by 0.5 s,
    // and a third time by 0.7 s, when OnComplete fires once.
    seq.Append(FloatTo(1, 0.2f)).AppendCallback([&] { ++callbacks; }).SetLoops(3).OnComplete([&] {
        ++completions;
    });
    Frames(1);
    RunFor(0.5);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(completions, 0);
    RunFor(0.2);
    EXPECT_EQ(callbacks, 3);
    EXPECT_EQ(completions, 1);
}

}  // namespace

namespace {

// Set when a callback's captures are destroyed; read without touching the captures.
bool gCapturesGone = false;
// Destroying any copy sets the flag, including temporaries made while the closure is passed
// around, so the flag means something only between clearing it and reading it inside the call.
struct CaptureProbe {
    CaptureProbe() = default;
    CaptureProbe(const CaptureProbe&) = default;
    ~CaptureProbe() { gCapturesGone = true; }
};

TEST_F(TweenTest, ACallbackThatKillsItsOwnTweenKeepsItsCapturesUntilItReturns) {
    struct Case {
        const char* name;
        bool fromSetter;
    } cases[] = {{"OnUpdate", false}, {"setter", true}};
    for (auto& c : cases) {
        engine::Engine::Reset();
        // The closure needs the handle before the tween exists, so it shares a holder that is
        // filled in once the tween has been created.
        auto ref = std::make_shared<engine::TweenRef>();
        bool goneDuringCall = false;
        int calls = 0;
        CaptureProbe probe;
        auto killer = [ref, probe, &goneDuringCall, &calls] {
            ++calls;
            // Clears what earlier copies left behind, so that only a destruction during Kill can
            // set the flag.
            gCapturesGone = false;
            ref->Kill();
            goneDuringCall = gCapturesGone;  // the closure must still be alive here
        };
        if (c.fromSetter) {
            *ref = Tweens::To([] { return 0.0f; }, [killer](float) { killer(); }, 1.0f, 1.0f);
        } else {
            *ref = FloatTo(1, 1.0f).OnUpdate(killer);
        }
        // Enough frames for a second call to show up in the count if the kill had not taken
        // effect.
        Frames(3);
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_FALSE(goneDuringCall) << c.name;
        EXPECT_FALSE(ref->IsActive()) << c.name;
    }
}

TEST_F(TweenTest, ASequenceKilledInItsCallbackLeavesANewSequenceAlone) {
    int laterDone = 0;
    auto first = std::make_shared<engine::TweenRef>(Tweens::Sequence());
    first->Append(FloatTo(1, 0.1f)).AppendCallback([&, first] {
        first->Kill();
        // Reuses the slots the killed sequence just gave back.
        Tweens::Sequence().Append(FloatTo(2, 1.0f).OnComplete([&] { ++laterDone; }));
    });
    Frames(1);
    // The first tween ends at 0.1 s and its callback then kills the sequence and starts another.
    // If the killed sequence went on working on its old slots, it could disturb the new one.
    RunFor(0.12);
    EXPECT_EQ(laterDone, 0) << "the new sequence has only just begun";
    RunFor(1.1);
    EXPECT_EQ(laterDone, 1);
}

}  // namespace

namespace {

TEST_F(TweenTest, ATweenDiesWithItsDestroyedTargetEvenWhileCodeStillHoldsIt) {
    // This owning pointer keeps the object in memory after Destroy, so the tween has to notice the
    // destruction itself and cannot rely on an expired weak pointer.
    auto held = engine::GameObject::Create("held");
    engine::SceneManager::Instance().AddRoot(held);
    int completed = 0;
    auto t = engine::MoveTo(held->transform(), {5, 0, 0}, 1.0f).OnComplete([&] { ++completed; });
    RunFor(0.2);
    engine::Destroy(held.get());
    RunFor(2);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completed, 0);
    EXPECT_LT(held->transform().position().x, 5.0f) << "the destroyed object was left alone";
}

}  // namespace
