/*
 * Moves the camera on its object to the live virtual camera's pose, either at once or along an
 * eased blend from a pose frozen when the choice changed. Each step asks for the target again, so
 * a blend follows a moving target and ends on its current pose. While none is live, a running
 * blend pauses.
 */
#include "engine/camera/CameraBrain.h"

#include <algorithm>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {
std::vector<CameraBrain*>& LiveBrains() {
    static std::vector<CameraBrain*> list;
    return list;
}

// Has zero slope at both ends, so a blend starts and stops gently: 0.25 gives 0.15625, 0.5 gives
// 0.5.
float SmoothStep(float t) {
    return t * t * (3 - 2 * t);
}
}  // namespace

void CameraBrain::Reflect(Fields& f) {
    f.Field("defaultBlendTime", defaultBlendTime);
    f.Enum("defaultBlendStyle", defaultBlendStyle, {"cut", "easeInOut"});
}

void CameraBrain::Place(const CameraPose& pose) {
    transform().SetPositionAndRotation(pose.position, pose.rotation);
    if (auto* cam = GetComponent<Camera>()) cam->fieldOfView = pose.fieldOfView;
}

void CameraBrain::Step(float dt) {
    VirtualCamera* live = VirtualCamera::Live();
    if (!live) return;
    if (live != active_.Get()) {
        // hadActive_ is never cleared, so only the first virtual camera has to snap, even if
        // active_ later yields null.
        bool blend =
            hadActive_ && defaultBlendStyle != CameraBlendStyle::Cut && defaultBlendTime > 0.0f;
        if (blend) {
            from_ = {
                transform().position(), transform().rotation(),
                GetComponent<Camera>() ? GetComponent<Camera>()->fieldOfView : live->fieldOfView};
            blendElapsed_ = 0;
        }
        blending_ = blend;
        active_ = HandleTo(live);
        hadActive_ = true;
    }
    CameraPose target = live->NoisyPose();
    if (!blending_) {
        Place(target);
        return;
    }
    // The end test comes before the division, so a blend time set to zero midway finishes the
    // blend.
    blendElapsed_ += dt;
    // Sums of frame times fall a hair short of round numbers; a blend that is due ends.
    float u = blendElapsed_ >= defaultBlendTime - 1e-5f
                  ? 1.0f
                  : std::clamp(blendElapsed_ / defaultBlendTime, 0.0f, 1.0f);
    float e = SmoothStep(u);
    Place({Lerp(from_.position, target.position, e), Slerp(from_.rotation, target.rotation, e),
           from_.fieldOfView + (target.fieldOfView - from_.fieldOfView) * e});
    if (u >= 1.0f) blending_ = false;
}

void CameraBrain::StepAll(float dt) {
    // Iterates over a copy, so a brain enabled or disabled during a step cannot invalidate the
    // loop.
    auto list = LiveBrains();
    for (CameraBrain* b : list) b->Step(dt);
}

void CameraBrain::OnEnable() {
    LiveBrains().push_back(this);
}

void CameraBrain::OnDisable() {
    std::erase(LiveBrains(), this);
}

}  // namespace engine
