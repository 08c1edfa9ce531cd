#pragma once
// Virtual cameras: poses the main camera can take, chosen by priority. The live virtual camera
// is the live (enabled, active) one with the highest priority; among equals, the one enabled
// most recently. A CameraBrain on the main camera moves the camera to it (CameraBrain.h).
//
// A virtual camera's pose is its own transform, except that with `follow` set it stands at the
// followed transform's position + `followOffset` (world axes), and with `lookAt` set it turns to
// face that transform (world up). The brain writes the resulting pose back to the virtual
// camera's transform. A CameraNoise on the same object shakes the pose.

#include <cstdint>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

struct CameraPose {
    Vec3 position;
    Quat rotation;
    float fieldOfView = 60.0f;
};

class VirtualCamera final : public ComponentOf<VirtualCamera> {
  public:
    static constexpr const char* kTypeName = "VirtualCamera";

    std::int32_t priority = 10;
    Handle<Transform> follow;
    Handle<Transform> lookAt;
    Vec3 followOffset{};
    float fieldOfView = 60.0f;

    void Reflect(Fields& f) override;

    // The live virtual camera, or null when none is live.
    static VirtualCamera* Live();
    static const std::vector<VirtualCamera*>& All();

    // The pose from follow/lookAt (or the transform), without noise; also places the transform.
    CameraPose UpdatePose();
    // The pose with the noise of a CameraNoise on the same object, if live.
    CameraPose NoisyPose();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::uint64_t enabledSerial_ = 0;
};

// Procedural shake of a virtual camera, deterministic from its own clock: that clock runs at
// frequencyGain × game time (so a gain of 0 freezes it), and the offsets are a fixed sum of
// sines of it scaled by amplitudeGain (a gain of 0 gives no offset at all). At gains 1 the
// offsets stay within ±positionAmplitude (units, camera axes) and ±rotationAmplitude (degrees,
// pitch/yaw/roll), at about `frequency` cycles per second.
class CameraNoise final : public ComponentOf<CameraNoise> {
  public:
    static constexpr const char* kTypeName = "CameraNoise";

    float amplitudeGain = 1.0f;
    float frequencyGain = 1.0f;
    Vec3 positionAmplitude{0.1f, 0.1f, 0.05f};
    Vec3 rotationAmplitude{1.5f, 1.5f, 0.75f};
    float frequency = 8.0f;

    void Reflect(Fields& f) override;

    // Position offset in camera axes and rotation offset in degrees, at the current clock.
    void Offsets(Vec3& position, Vec3& eulerDegrees) const;
    // Applies the offsets to a pose.
    CameraPose Apply(const CameraPose& pose) const;
    double noiseTime() const { return time_; }

  protected:
    void Update() override;

  private:
    double time_ = 0;
};

}  // namespace engine
