// Markers in the 3D scene stay turned the way the main camera looks.

#include "game/ui/LookAtCamera.h"

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "support/EngineFixture.h"
#include "support/VecAsserts.h"

namespace {

using engine::Vec3;
using testsupport::ExpectNear;

// Turns its object a little every frame, as a walking townsperson's body would.
class Spinner : public engine::ComponentOf<Spinner> {
  public:
    static constexpr const char* kTypeName = "Spinner";
    // Turns about two axes: the yaw would swing a marker's forward away, and the roll would tilt
    // its up vector.
    Vec3 perFrame{0, 7, 3};

  protected:
    void Update() override { transform().Rotate(perFrame); }
};

class LookAtCameraTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        camObject = Spawn("Main Camera");
        // The tag gives this camera the main role; the last test hands that role over by changing
        // tags.
        camObject->tag = "MainCamera";
        camObject->transform().SetPosition({0, 10, -20});
        camObject->transform().SetEulerAngles({20, 30, 0});
        camObject->AddComponent<engine::Camera>();
    }
    // A marker under a spinning parent at `at`.
    engine::Transform& Marker(Vec3 at) {
        // The camera from SetUp must exist by now, because a marker takes its camera when it is
        // enabled. The spawned parent brings the marker into the scene.
        auto* parent = Spawn("Body");
        parent->transform().SetPosition(at);
        parent->AddComponent<Spinner>();
        auto child = engine::GameObject::Create("Marker");
        child->AddComponent<Brakvale::LookAtCamera>();
        child->transform().SetParent(&parent->transform(), false);
        child->transform().SetLocalPosition({0, 2, 0});
        return child->transform();
    }
    engine::GameObject* camObject = nullptr;
};

TEST_F(LookAtCameraTest, AMarkerUnderATurningParentFacesTheCameraEveryFrame) {
    engine::Transform& a = Marker({5, 0, 3});
    engine::Transform& b = Marker({-8, 0, 12});
    // The parent turns again in each frame, so a marker that set its rotation just once would fail
    // from the second pass on. Both markers match the camera's forward despite their different
    // places: they copy its direction and do not aim at its position.
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        Vec3 f = camObject->transform().forward();
        ExpectNear(a.forward(), f);
        ExpectNear(b.forward(), f);
        // Upright like the unrolled view, not rolled with the parent.
        ExpectNear(a.up(), camObject->transform().up());
    }
}

TEST_F(LookAtCameraTest, MovingTheCameraKeepsTheMarkersTurningItTurnsThemAlike) {
    engine::Transform& a = Marker({5, 0, 3});
    engine::Transform& b = Marker({-8, 0, 12});
    Frames(1);
    // Rotations are saved before the camera moves. Translation alone must leave them unchanged,
    // while the later yaw from 30 to 75 must turn both markers.
    engine::Quat ra = a.rotation(), rb = b.rotation();
    camObject->transform().Translate({3, -2, 7});
    Frames(1);
    ExpectNear(a.forward(), ra * Vec3::Forward());
    ExpectNear(b.forward(), rb * Vec3::Forward());
    camObject->transform().SetEulerAngles({20, 75, 0});
    Frames(1);
    Vec3 f = camObject->transform().forward();
    ExpectNear(a.forward(), f);
    ExpectNear(b.forward(), f);
    ExpectNear(a.forward(), b.forward());
}

TEST_F(LookAtCameraTest, TheCameraIsTakenWhenTheMarkerIsEnabled) {
    engine::Transform& a = Marker({0, 0, 0});
    Frames(1);
    // A new main camera, looking elsewhere, in front of the old one.
    camObject->tag = "Untagged";
    auto* second = Spawn("Second Camera");
    second->tag = "MainCamera";
    second->transform().SetEulerAngles({0, 200, 0});
    second->AddComponent<engine::Camera>();
    Frames(1);
    // The marker was not re-enabled, so it still follows the old camera although the tag has
    // moved. The two views differ widely (yaw 30 against 200), so one direction cannot satisfy
    // both checks.
    ExpectNear(a.forward(), camObject->transform().forward());
    // Switching off and on enables the marker again, which makes it look up the main camera anew.
    a.gameObject().SetActive(false);
    a.gameObject().SetActive(true);
    Frames(1);
    ExpectNear(a.forward(), second->transform().forward());
}

}  // namespace
