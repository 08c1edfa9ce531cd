// The hero's scope, aiming and fire cadence.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/VirtualCamera.h"
#include "engine/time/Time.h"
#include "tests/game/hero/HeroFixture.h"

namespace {

using Brakvale::EventSystem;
using testsupport::kDt;

class HeroAimTest : public testsupport::HeroTest {
  protected:
    float OverlayAlpha() const { return view->rendToFade->material().color.a; }
    // True when none of the objects is switched off, which is the state with the scope lowered; an
    // empty list also gives true.
    bool HiddenObjectsActive() const {
        for (const auto& o : view->objectToTurnOff)
            if (!o->activeSelf()) return false;
        return true;
    }
    // Game time of the first shot in `trace` at or after record `from`; -1 when none.
    static double FirstShotTime(const testsupport::TraceCollector& trace, int from = 0) {
        // IndexOf reports a missing record as a negative index, which must be caught before the
        // cast to size_t turns it into a huge one.
        int i = trace.IndexOf("shot", "", from);
        return i < 0 ? -1 : trace.Records()[static_cast<std::size_t>(i)].t;
    }
};

TEST_F(HeroAimTest, ConstructionSubscribesFiveHandlersAndUnsubscribeRemovesThem) {
    auto counts = HandlerCounts();
    EXPECT_EQ(counts["MainEvents.OnUpdate"], 1u);
    EXPECT_EQ(counts["MainEvents.Win"], 1u);
    EXPECT_EQ(counts["MainEvents.Lose"], 1u);
    EXPECT_EQ(counts["MainEvents.GameStarted"], 1u);
    // Other objects may listen to Unsubscribe too, so the number is kept and later only has to
    // drop, whereas the other four events must reach zero.
    std::size_t unsubscribers = counts["MainEvents.Unsubscribe"];
    EXPECT_GE(unsubscribers, 1u);
    EXPECT_EQ(hero->fireDelay(), 1.0f);
    EXPECT_EQ(hero->enemiesMask(), engine::Layers::GetMask({"Enemy"}));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->gameObject().InScene());

    // The weak pointer watches the hero without owning it. Once the fixture's pointer is reset,
    // only the subscriptions can hold the hero, so it must expire when Unsubscribe removes them.
    std::weak_ptr<Brakvale::Hero> alive = hero;
    hero.reset();
    EXPECT_FALSE(alive.expired()) << "the subscriptions keep the hero alive";
    EventSystem::Instance().MainEvents().Unsubscribe.Raise();
    counts = HandlerCounts();
    for (const char* e :
         {"MainEvents.OnUpdate", "MainEvents.Win", "MainEvents.Lose", "MainEvents.GameStarted"})
        EXPECT_EQ(counts[e], 0u) << e;
    EXPECT_LT(counts["MainEvents.Unsubscribe"], unsubscribers);
    EXPECT_TRUE(alive.expired());
}

TEST_F(HeroAimTest, BeforeGameStartedThePointerDoesNothing) {
    engine::Vec3 before = WeaponEuler();
    pointer->Press(640, 360);
    pointer->Move(1280, 700);
    Frames(3);
    EXPECT_EQ(view->idleCam->priority, 10);
    EXPECT_TRUE(HiddenObjectsActive());
    testsupport::ExpectNear(WeaponEuler(), before);
    EXPECT_FALSE(hero->started());
}

TEST_F(HeroAimTest, PressRaisesTheScopeAndReleaseLowersIt) {
    Start();
    pointer->Press(640, 360);
    Frames(1);
    // The idle camera drops from priority 10 to 0, which lets the fire camera become the live one.
    EXPECT_EQ(view->idleCam->priority, 0);
    EXPECT_EQ(engine::VirtualCamera::Live(), view->fireCam.Get());
    EXPECT_FALSE(HiddenObjectsActive());
    // The script feeds one input per engine frame, so 15 moves match the 15 frames run next and
    // keep the pointer held through the fade.
    for (int i = 0; i < 15; ++i) pointer->Move(640, 360);
    Frames(15);  // 0.25 s: the 0.2 s fade is over
    EXPECT_NEAR(OverlayAlpha(), 0.5f, 1e-4f);

    pointer->Release();
    Frames(1);
    EXPECT_EQ(view->idleCam->priority, 10);
    EXPECT_EQ(engine::VirtualCamera::Live(), view->idleCam.Get());
    EXPECT_TRUE(HiddenObjectsActive());
    pointer->Idle(15);
    Frames(15);
    EXPECT_NEAR(OverlayAlpha(), 0.0f, 1e-4f);
}

TEST_F(HeroAimTest, DownAndUpInOneFrameRaisesAndLowersWithoutAiming) {
    Start();
    engine::Vec3 before = WeaponEuler();
    // A tap puts down and up in the same input frame with held false, so the scope has to be back
    // down after a single frame and no time is counted toward a shot.
    pointer->Tap(1200, 700);
    Frames(1);
    EXPECT_EQ(view->idleCam->priority, 10);
    EXPECT_TRUE(HiddenObjectsActive());
    testsupport::ExpectNear(WeaponEuler(), before);
    EXPECT_EQ(hero->tToFire(), 0.0f);
}

// A full screen width is worth 32 degrees of yaw and a full height 64 degrees of pitch. On the
// 1280 by 720 screen, 320 px right is 320 / 1280 * 32 = 8, so yaw goes from 90 to 98. Moving 360
// px up is 32 degrees, and 12 - 32 = -20 reads back as 340. Two widths right would give 154, which
// the arc stops at 130.
TEST_F(HeroAimTest, DragsTurnTheWeaponByTheScreenFractionWithinTheYawArc) {
    // The template's weapon starts at pitch 12, yaw 90.
    struct Case {
        const char* what;
        float dx, dy;  // pointer movement in pixels in one frame
        float yaw, pitch;
    } cases[] = {
        {"full width right", 1280, 0, 122, 12},
        {"half width left", -640, 0, 74, 12},
        {"two widths right stop at 130", 2560, 0, 130, 12},
        {"two widths left stop at 43", -2560, 0, 43, 12},
        {"half height up raises by 32", 0, 360, 90, 340},
        {"quarter height down lowers by 16", 0, -180, 90, 28},
        {"diagonal", 320, 90, 98, 4},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the template pose, because the drag adds to wherever the weapon
        // points now.
        view->curWeapon->transform().SetEulerAngles({12, 90, 0});
        pointer->Press(640, 360);
        pointer->Move(640 + c.dx, 360 + c.dy);
        pointer->Release();
        Frames(3);
        engine::Vec3 e = WeaponEuler();
        EXPECT_NEAR(e.y, c.yaw, 1e-3f);
        EXPECT_NEAR(e.x, c.pitch, 1e-3f);
        // Roll may read back as slightly under 360 instead of 0. The shift folds it around zero:
        // 359.9999 becomes -0.0001.
        EXPECT_NEAR(std::fmod(e.z + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f);
    }
}

TEST_F(HeroAimTest, EachFrameAppliesOnlyTheMovementSinceTheLastAndPitchHasNoLimit) {
    Start();
    pointer->Press(640, 360);
    // Ten frames of a long upward drag (-6.4 degrees each) with a small sideways wobble.
    for (int i = 1; i <= 10; ++i) pointer->Move(640 + (i % 2 ? 400.0f : 0.0f), 360 + 72.0f * i);
    // One press and ten moves make eleven input frames.
    Frames(11);
    engine::Vec3 e = WeaponEuler();
    // Each step of 72 px is 72 / 720 * 64 = 6.4 degrees, so ten steps take 64 from the starting
    // 12. The result, -52, reads back as 308, which shows that pitch is not clamped.
    EXPECT_NEAR(e.x, 360 + 12 - 64, 1e-2f);
    EXPECT_NEAR(e.y, 90, 1e-2f);  // +10, -10, ... five times: back where it began
    // The stored pointer position follows the drag to 1080, beyond the 720 px screen height,
    // without being clamped.
    EXPECT_EQ(hero->tapPos().y, 360 + 720.0f);
}

TEST_F(HeroAimTest, TheFirstShotNeedsMoreThanOneSecondOfHeldTime) {
    FillPools();
    Target("Enemy", 30);
    Start();
    testsupport::TraceCollector trace;
    // The press is polled in the next frame, so its time is one step later than now.
    double pressed = engine::Time::Now() + kDt;
    HoldFor(90);
    double shot = FirstShotTime(trace);
    ASSERT_GT(shot, 0);
    EXPECT_GE(shot - pressed, 1.0 - 1e-6);
    // The count must pass one second, not just reach it, so the shot may come a frame late; the
    // extra half step absorbs rounding.
    EXPECT_LE(shot - pressed, 1.0 + 1.5 * kDt);
    EXPECT_EQ(trace.Of("shot").size(), 1u) << "the next one needs another second";
}

TEST_F(HeroAimTest, WithNothingInSightTheCountWaitsAndTheShotLeavesWhenATargetEnters) {
    FillPools();
    Start();
    testsupport::TraceCollector trace;
    HoldFor(180);
    EXPECT_TRUE(trace.Of("shot").empty());
    // After three seconds of holding, the count rests just above 1 instead of near 3, ready to
    // fire as soon as something can be hit.
    EXPECT_GT(hero->tToFire(), 1.0f);
    EXPECT_LT(hero->tToFire(), 1.0f + 2 * kDt) << "the count stops once it has passed";

    Target("Enemy", 30);
    // The frame number is read before the step, so a shot in the very next frame carries this
    // number plus one.
    std::uint64_t frame = engine::Time::FrameCount();
    pointer->Move(640, 360);
    Frames(1);
    auto shots = trace.Of("shot");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].frame, frame + 1);
    EXPECT_EQ(hero->tToFire(), 0.0f);
}

TEST_F(HeroAimTest, ReleasingDoesNotResetTheCount) {
    FillPools();
    Target("Enemy", 30);
    Start();
    testsupport::TraceCollector trace;
    // The 36 frames count 0.6 s and the 31 released frames add nothing, so the second hold needs
    // only about 0.4 s more. A count reset on release would need over a second, longer than the 40
    // frames held.
    HoldFor(36);  // 0.6 s
    pointer->Release();
    pointer->Idle(30);
    Frames(31);
    EXPECT_TRUE(trace.Of("shot").empty());
    double pressedAgain = engine::Time::Now() + kDt;
    HoldFor(40);
    double shot = FirstShotTime(trace);
    ASSERT_GT(shot, 0);
    EXPECT_LT(shot - pressedAgain, 0.45) << "0.6 s were already counted";
}

TEST_F(HeroAimTest, WinOrLoseLowersTheScopeAndLaterInputIsIgnored) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win ? "Win" : "Lose");
        // Starting again inside the loop also shows that a hero stopped by Win can be started anew
        // for the Lose pass.
        Start();
        pointer->Press(640, 360);
        Frames(1);
        ASSERT_EQ(view->idleCam->priority, 0);
        auto& main = EventSystem::Instance().MainEvents();
        (win ? main.Win : main.Lose).Raise();
        EXPECT_FALSE(hero->started());
        EXPECT_EQ(view->idleCam->priority, 10);
        EXPECT_TRUE(HiddenObjectsActive());

        engine::Vec3 before = WeaponEuler();
        // The pointer is still held from before the event, so this move checks an unfinished drag,
        // and the press that follows checks a new one. Five scripted inputs are used up by five
        // frames.
        pointer->Move(1000, 600);
        pointer->Release();
        pointer->Press(640, 360);
        pointer->Move(100, 100);
        pointer->Release();
        Frames(5);
        EXPECT_EQ(view->idleCam->priority, 10);
        testsupport::ExpectNear(WeaponEuler(), before);
    }
}

}  // namespace
