#pragma once
// Drives the camera on its own object (the main camera) from the live virtual camera.
// Every frame, after the animators and before late update (so every LateUpdate already sees
// this frame's camera), a live brain:
//   - does nothing while no virtual camera is live;
//   - when the live virtual camera changes, blends from where the camera is to the new one
//     over `defaultBlendTime` seconds with `defaultBlendStyle` (a cut, a zero time, or the
//     first virtual camera ever seen snap at once); a change during a blend starts a new blend
//     from the blended pose;
//   - otherwise places the camera at the live virtual camera's pose, noise included, and takes
//     its field of view.

#include "engine/camera/VirtualCamera.h"
#include "engine/scene/Component.h"

namespace engine {

enum class CameraBlendStyle { Cut, EaseInOut };

class CameraBrain final : public ComponentOf<CameraBrain> {
  public:
    static constexpr const char* kTypeName = "CameraBrain";

    float defaultBlendTime = 2.0f;                                     // seconds
    CameraBlendStyle defaultBlendStyle = CameraBlendStyle::EaseInOut;  // "cut" or "easeInOut"

    CameraBrain() = default;

    void Reflect(Fields& f) override;

    // The virtual camera the brain last moved to, or null.
    VirtualCamera* ActiveVirtualCamera() const { return active_.Get(); }
    bool IsBlending() const { return blending_; }

    // Engine use: one step of this brain, and the camera stage (every live brain).
    void Step(float dt);
    static void StepAll(float dt);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void Place(const CameraPose& pose);

    Handle<VirtualCamera> active_;
    bool hadActive_ = false;
    bool blending_ = false;
    float blendElapsed_ = 0;
    CameraPose from_;
};

}  // namespace engine
