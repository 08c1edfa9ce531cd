#pragma once
// A perspective camera. Its transform is the eye: it looks along its forward (+Z) with +Y up.
// fieldOfView is the vertical angle in degrees; the aspect ratio is the screen's
// (engine::Input::ScreenWidth / ScreenHeight). Screen points are in pixels, origin bottom-left,
// y up.
//
// Camera::main() is the first live camera (in the order cameras were enabled) on an object
// tagged "MainCamera", else the first live camera, else null.

#include <vector>

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

namespace engine {

// A half-line from `origin` along the unit vector `direction`.
struct ScreenRay {
    Vec3 origin;
    Vec3 direction;
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera final : public ComponentOf<Camera> {
  public:
    static constexpr const char* kTypeName = "Camera";

    float fieldOfView = 60.0f;     // data field "fieldOfView"
    float nearClipPlane = 0.3f;    // data field "near"
    float farClipPlane = 1000.0f;  // data field "far"

    void Reflect(Fields& f) override;

    static Camera* main();
    // Live cameras in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    float aspect() const;
    // x, y: pixels; z: depth in front of the camera along its forward (negative behind it).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // The ray from the near plane through a screen point (z ignored); the hero aims through
    // the screen centre.
    ScreenRay ScreenPointToRay(Vec3 screen) const;
    // The world point at depth `screen.z` in front of the camera under a screen point.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    // Camera-space direction (z = 1) under a screen point.
    Vec3 ViewDirection(float x, float y) const;
};

}  // namespace engine
