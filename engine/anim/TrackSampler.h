#pragma once
// A clip track's keys laid out for sampling every frame: the key times on their own, and each
// of the six channels (rotation x, y, z, position x, y, z) either fixed (the same value in every
// key, so every sample is that value) or with its values per key. Sample gives exactly the
// bits ClipTrack::Sample gives; it only leaves out the interpolation of what cannot change.

#include <cstddef>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/math/Vec3.h"

namespace engine {

class TrackSampler {
  public:
    TrackSampler() = default;
    explicit TrackSampler(const ClipTrack& track);

    // Rotation (degrees) and position offset at a clip time in 0..1 (as ClipTime gives: never
    // NaN), the same bits as ClipTrack::Sample.
    void Sample(float time, Vec3& rotation, Vec3& position) const;

  private:
    static constexpr std::size_t kChannels = 6;
    using Axis = float Vec3::*;
    struct Moving {
        bool rotation = true;  // else position
        Axis axis = &Vec3::x;
        std::vector<float> values;  // per key
    };
    std::vector<float> times_;
    Vec3 fixedRotation_{}, fixedPosition_{};  // the fixed channels' values (+0 where moving)
    std::vector<Moving> moving_;
};

}  // namespace engine
