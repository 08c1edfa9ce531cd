/*
 * Converts between world space and screen pixels for a perspective view, and keeps the list of
 * enabled cameras from which the main one is picked. Both directions share the half-angle tangent
 * and a screen size of at least one pixel, so a projected point in front of the camera maps back
 * to itself at the same depth. The transform's position and rotation count, its scale does not.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {
std::vector<Camera*>& Live() {
    static std::vector<Camera*> list;
    return list;
}
float TanHalfFov(float fov) {
    return std::tan(fov * 0.5f * std::numbers::pi_v<float> / 180.0f);
}
float ScreenW() {
    return static_cast<float>(std::max(1, Input::ScreenWidth()));
}
float ScreenH() {
    return static_cast<float>(std::max(1, Input::ScreenHeight()));
}
}  // namespace

void Camera::Reflect(Fields& f) {
    f.Field("fieldOfView", fieldOfView);
    f.Field("near", nearClipPlane);
    f.Field("far", farClipPlane);
}

Camera* Camera::main() {
    for (Camera* c : Live())
        if (c->gameObject().CompareTag("MainCamera")) return c;
    return Live().empty() ? nullptr : Live().front();
}

const std::vector<Camera*>& Camera::allCameras() {
    return Live();
}

float Camera::aspect() const {
    return ScreenW() / ScreenH();
}

// The returned z is the raw depth. Behind the camera the negative divisor mirrors x and y through
// the screen centre, so callers must check z first.
Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Transform& t = transform();
    Vec3 local = t.rotation().Inverse() * (world - t.position());
    float depth = local.z;
    float th = TanHalfFov(fieldOfView);
    // Points on the camera plane have no projection; keep them finite.
    float z = std::abs(depth) > 1e-6f ? depth : (depth < 0 ? -1e-6f : 1e-6f);
    float nx = local.x / (z * th * aspect());
    float ny = local.y / (z * th);
    return {(nx + 1) * 0.5f * ScreenW(), (ny + 1) * 0.5f * ScreenH(), depth};
}

// At 1280x720 and 60 degrees, the centre (640, 360) gives (0, 0, 1) and the corner (1280, 720)
// about (1.03, 0.58, 1).
Vec3 Camera::ViewDirection(float x, float y) const {
    float th = TanHalfFov(fieldOfView);
    float nx = x / ScreenW() * 2 - 1;
    float ny = y / ScreenH() * 2 - 1;
    return {nx * th * aspect(), ny * th, 1.0f};
}

ScreenRay Camera::ScreenPointToRay(Vec3 screen) const {
    const Transform& t = transform();
    Vec3 local = ViewDirection(screen.x, screen.y);
    Quat r = t.rotation();
    // local.z is 1, so scaling by nearClipPlane reaches the near plane; normalizing before that
    // would leave off-centre origins short of it.
    return {t.position() + r * (local * nearClipPlane), (r * local).Normalized()};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Transform& t = transform();
    return t.position() + t.rotation() * (ViewDirection(screen.x, screen.y) * screen.z);
}

void Camera::OnEnable() {
    Live().push_back(this);
}
void Camera::OnDisable() {
    std::erase(Live(), this);
}

}  // namespace engine
