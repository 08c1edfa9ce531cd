/*
 * Sets up cameras in a running engine, steps frames and compares the resulting poses. A
 * VirtualCamera is a candidate pose with a priority, and the CameraBrain beside the real Camera
 * brings the live candidate's pose and field of view over to it, at once or by blending.
 * VirtualCamera::Live answers a change of priority immediately, but the real Camera follows only
 * after Frames or RunFor. Most switches here are therefore made by editing a priority, stepping
 * time and then reading the Camera's position.
 */
#include <gtest/gtest.h>

#include "support/VecAsserts.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/OutlineEffect.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/input/Input.h"
#include "engine/random/Random.h"
#include "support/EngineFixture.h"

namespace {

using engine::Camera;
using engine::CameraBlendStyle;
using engine::CameraBrain;
using engine::Quat;
using engine::Vec3;
using engine::VirtualCamera;

using testsupport::ExpectNear;

class CameraTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The expected screen points depend on this size: the centre is (400, 300) and the far
        // corner (800, 600).
        engine::Input::SetScreenSize(800, 600);
    }
    Camera* MainCamera(float blendTime, CameraBlendStyle style) {
        engine::GameObject* go = Spawn("Main Camera");
        go->tag = "MainCamera";
        Camera* cam = go->AddComponent<Camera>();
        CameraBrain* brain = go->AddComponent<CameraBrain>();
        brain->defaultBlendTime = blendTime;
        brain->defaultBlendStyle = style;
        return cam;
    }
    // The order of calls matters to the tests: a camera made later is also enabled later, which
    // decides between equal priorities.
    VirtualCamera* Virtual(const char* name, int priority, Vec3 position, Vec3 euler = {}) {
        engine::GameObject* go = Spawn(name);
        go->transform().SetPosition(position);
        go->transform().SetEulerAngles(euler);
        auto* v = go->AddComponent<VirtualCamera>();
        v->priority = priority;
        return v;
    }
};

TEST_F(CameraTest, MainIsTheFirstLiveCameraTaggedMainCameraElseTheFirstLive) {
    EXPECT_EQ(Camera::main(), nullptr);
    // This camera is made first and has no tag. It is main until a tagged one appears, and again
    // once the tagged one is inactive.
    Camera* plain = Spawn("Plain")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), plain);
    engine::GameObject* tagged = Spawn("Tagged");
    tagged->tag = "MainCamera";
    Camera* main = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), main);
    // Deactivating the object and disabling the component, as done to the plain camera next, both
    // take a camera out of the choice.
    tagged->SetActive(false);
    EXPECT_EQ(Camera::main(), plain);
    plain->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ScreenPointsAndRaysAgree) {
    Camera* cam = Spawn("Cam")->AddComponent<Camera>();
    cam->transform().SetPosition({1, 2, 3});
    cam->transform().SetEulerAngles({10, 90, 0});
    // The centre ray is the camera's forward.
    engine::ScreenRay centre = cam->ScreenPointToRay({400, 300, 0});
    ExpectNear(centre.direction, cam->transform().forward());
    // A point 7 units straight ahead must land on the centre with z equal to 7, because z is the
    // depth in front of the camera.
    Vec3 ahead = cam->transform().position() + cam->transform().forward() * 7;
    ExpectNear(cam->WorldToScreenPoint(ahead), {400, 300, 7}, 1e-3f);

    struct Case {
        float x, y;
    } cases[] = {{0, 0}, {800, 600}, {100, 550}, {799, 1}};
    for (auto c : cases) {
        engine::ScreenRay r = cam->ScreenPointToRay({c.x, c.y, 0});
        EXPECT_NEAR(r.direction.Length(), 1, 1e-5);
        Vec3 s = cam->WorldToScreenPoint(r.GetPoint(25));
        EXPECT_NEAR(s.x, c.x, 1e-2) << c.x << "," << c.y;
        EXPECT_NEAR(s.y, c.y, 1e-2) << c.x << "," << c.y;
        // The point is 25 units along the ray, but away from the centre its depth along the
        // camera's forward is less than that. The way back therefore needs s.z, not 25.
        ExpectNear(cam->ScreenToWorldPoint({c.x, c.y, s.z}), r.GetPoint(25), 1e-3f);
    }
    // Up on screen is up in the world; right is the camera's right.
    Vec3 top = cam->WorldToScreenPoint(ahead + cam->transform().up());
    Vec3 right = cam->WorldToScreenPoint(ahead + cam->transform().right());
    // Both axes are measured against the centre, so screen y grows upwards and x to the right. A
    // point behind the camera is told by its negative z.
    EXPECT_GT(top.y, 300);
    EXPECT_GT(right.x, 400);
    EXPECT_LT(cam->WorldToScreenPoint(cam->transform().position() - cam->transform().forward()).z,
              0);
}

TEST_F(CameraTest, TheLiveVirtualCameraIsTheHighestPriorityThenTheLatestEnabled) {
    EXPECT_EQ(VirtualCamera::Live(), nullptr);
    VirtualCamera* idle = Virtual("Idle", 10, {});
    VirtualCamera* fire = Virtual("Fire", 5, {});
    EXPECT_EQ(VirtualCamera::Live(), idle);
    // Takes effect without a frame in between, so the live camera is worked out from the current
    // priorities.
    idle->priority = 0;
    EXPECT_EQ(VirtualCamera::Live(), fire);
    idle->priority = 5;  // a tie: the later enabled one stays
    EXPECT_EQ(VirtualCamera::Live(), fire);
    // Turning it off and on makes it the latest enabled, so the tie at priority 5 now goes the
    // other way.
    idle->SetEnabled(false);
    idle->SetEnabled(true);
    EXPECT_EQ(VirtualCamera::Live(), idle);
    idle->gameObject().SetActive(false);
    EXPECT_EQ(VirtualCamera::Live(), fire);
}

TEST_F(CameraTest, TheBrainCutsToTheLiveVirtualCamera) {
    // The blend time of one second must have no effect with Cut: a single frame after the switch
    // has to give the complete new pose.
    Camera* cam = MainCamera(1.0f, CameraBlendStyle::Cut);
    VirtualCamera* idle = Virtual("Idle", 10, {0, 5, -10}, {20, 0, 0});
    VirtualCamera* fire = Virtual("Fire", 5, {3, 4, 0}, {0, 90, 0});
    fire->fieldOfView = 30;
    Frames(1);
    ExpectNear(cam->transform().position(), {0, 5, -10});
    idle->priority = 0;
    Frames(1);
    ExpectNear(cam->transform().position(), {3, 4, 0});
    EXPECT_NEAR(engine::Angle(cam->transform().rotation(), Quat::Euler({0, 90, 0})), 0, 1e-2);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 30);
}

TEST_F(CameraTest, TheBrainBlendsOverTheBlendTimeAndSettlesOnTheNewCamera) {
    Camera* cam = MainCamera(1.0f, CameraBlendStyle::EaseInOut);
    CameraBrain* brain = cam->GetComponent<CameraBrain>();
    VirtualCamera* idle = Virtual("Idle", 10, {0, 0, 0});
    VirtualCamera* fire = Virtual("Fire", 5, {10, 0, 0});
    Frames(1);  // the first camera is taken at once
    ExpectNear(cam->transform().position(), {0, 0, 0});
    EXPECT_FALSE(brain->IsBlending());

    idle->priority = 0;
    // A linear blend from 0 to 10 would stand at 2.5 after a quarter of the time.
    RunFor(0.25);
    float quarter = cam->transform().position().x;
    EXPECT_GT(quarter, 0.5f);
    EXPECT_LT(quarter, 2.5f);  // eased: slower than linear at the start
    // Half of the blend time has now passed. An ease that is symmetric about its middle gives
    // exactly 5 here, whatever its shape on either side.
    RunFor(0.25);
    EXPECT_NEAR(cam->transform().position().x, 5, 1e-3);  // half-way at half time
    EXPECT_TRUE(brain->IsBlending());
    // The new camera counts as active from the start of the blend, not from its end.
    EXPECT_EQ(brain->ActiveVirtualCamera(), fire);
    RunFor(0.5);
    ExpectNear(cam->transform().position(), {10, 0, 0});
    EXPECT_FALSE(brain->IsBlending());

    // The new camera is followed after the blend.
    fire->transform().SetPosition({10, 2, 0});
    Frames(1);
    ExpectNear(cam->transform().position(), {10, 2, 0});
}

TEST_F(CameraTest, ASwitchDuringABlendStartsFromWhereTheCameraIs) {
    Camera* cam = MainCamera(1.0f, CameraBlendStyle::EaseInOut);
    VirtualCamera* idle = Virtual("Idle", 10, {0, 0, 0});
    Virtual("Fire", 5, {10, 0, 0});
    Frames(1);
    idle->priority = 0;
    RunFor(0.5);
    float mid = cam->transform().position().x;
    // Switches back half-way. A blend that started from Fire's own pose would jump from about 5 to
    // 10 before returning.
    idle->priority = 10;
    Frames(1);
    float after = cam->transform().position().x;
    // One frame must already move the camera back towards 0, but by less than 0.1, since the new
    // blend also starts slowly.
    EXPECT_LT(after, mid);
    EXPECT_GT(after, mid - 0.1f);  // no jump
    // The return takes a full blend time of its own, although it covers only about half the
    // distance.
    RunFor(1.0);
    ExpectNear(cam->transform().position(), {0, 0, 0});
}

TEST_F(CameraTest, FollowAndLookAtPlaceTheVirtualCamera) {
    Camera* cam = MainCamera(0, CameraBlendStyle::EaseInOut);
    engine::GameObject* target = Spawn("Target");
    target->transform().SetPosition({5, 0, 5});
    VirtualCamera* v = Virtual("Chase", 10, {});
    v->follow = engine::HandleTo(&target->transform());
    v->lookAt = engine::HandleTo(&target->transform());
    // Added to the target's position: (5, 0, 5) + (0, 3, -4) = (5, 3, 1). Looking from there to
    // the target gives the direction (0, -3, 4) before it is normalized.
    v->followOffset = {0, 3, -4};
    Frames(1);
    ExpectNear(cam->transform().position(), {5, 3, 1});
    ExpectNear(cam->transform().forward(), Vec3{0, -3, 4}.Normalized());
    target->transform().SetPosition({6, 0, 5});
    Frames(1);
    ExpectNear(cam->transform().position(), {6, 3, 1});
}

TEST_F(CameraTest, NoiseShakesInProportionToItsGainsAndNotAtAllAtZero) {
    Camera* cam = MainCamera(0, CameraBlendStyle::Cut);
    VirtualCamera* v = Virtual("Fire", 10, {1, 2, 3}, {0, 45, 0});
    auto* noise = v->gameObject().AddComponent<engine::CameraNoise>();
    noise->amplitudeGain = 0;
    noise->frequencyGain = 0.5f;
    // Compared at the end: the shake must not draw from the shared random sequence, or having a
    // shaking camera would alter the numbers that other code gets.
    std::uint64_t draws = engine::Random::DrawCount();
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        ExpectNear(cam->transform().position(), {1, 2, 3}, 1e-6f);
        EXPECT_NEAR(engine::Angle(cam->transform().rotation(), v->transform().rotation()), 0, 1e-3);
    }
    noise->amplitudeGain = 0.12f;
    float maxShift = 0, maxTurn = 0;
    bool moved = false;
    Vec3 last = cam->transform().position();
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        Vec3 p = cam->transform().position();
        // Compares neighbouring frames, because a constant offset would also give a shift above 0
        // without being a shake.
        moved = moved || engine::Distance(p, last) > 1e-5f;
        last = p;
        maxShift = std::max(maxShift, engine::Distance(p, {1, 2, 3}));
        maxTurn = std::max(maxTurn,
                           engine::Angle(cam->transform().rotation(), v->transform().rotation()));
    }
    EXPECT_TRUE(moved);
    EXPECT_GT(maxShift, 0);
    // Within the gain times the profile's amplitudes.
    EXPECT_LE(maxShift, 0.12f * noise->positionAmplitude.Length() + 1e-5f);
    EXPECT_GT(maxTurn, 0);
    // The length of the amplitude vector is the worst case, with all three axes at their full
    // amplitude together. The small extra allows for rounding.
    EXPECT_LE(maxTurn, 0.12f * noise->rotationAmplitude.Length() + 1e-3f);
    EXPECT_EQ(engine::Random::DrawCount(), draws);
    // The virtual camera itself is not shaken: only the pose given to the camera.
    ExpectNear(v->transform().position(), {1, 2, 3}, 1e-6f);
}

TEST_F(CameraTest, NoiseIsAFunctionOfItsClock) {
    engine::GameObject* a = Spawn("A");
    engine::GameObject* b = Spawn("B");
    auto* na = a->AddComponent<engine::CameraNoise>();
    auto* nb = b->AddComponent<engine::CameraNoise>();
    nb->frequencyGain = 2;
    RunFor(1.0);
    // The clock advances by time multiplied by frequencyGain, so B's runs twice as fast as that of
    // A, which keeps the default gain.
    EXPECT_NEAR(na->noiseTime() * 2, nb->noiseTime(), 1e-6);
    // A gain of 0 stops the clock where it is instead of setting it back.
    nb->frequencyGain = 0;
    double frozen = nb->noiseTime();
    Frames(10);
    EXPECT_EQ(nb->noiseTime(), frozen);
    Vec3 p1, e1, p2, e2;
    // Two calls at the same clock value must agree exactly, so asking for the offsets may not
    // itself move the noise on.
    nb->Offsets(p1, e1);
    nb->Offsets(p2, e2);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(e1, e2);
}

TEST_F(CameraTest, OutlineEffectsStackOnTheMainCameraInComponentOrder) {
    Camera* cam = MainCamera(0, CameraBlendStyle::Cut);
    // One object may carry several of these, and GetComponents must return them in the order they
    // were added.
    auto* first = cam->gameObject().AddComponent<engine::OutlineEffect>();
    auto* second = cam->gameObject().AddComponent<engine::OutlineEffect>();
    second->outlineThickness = 3;
    auto all = Camera::main()->gameObject().GetComponents<engine::OutlineEffect>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[1]->outlineThickness, 3);
}

}  // namespace
