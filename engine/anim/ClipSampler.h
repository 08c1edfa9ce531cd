#pragma once
// A clip's tracks sampled at one clip time, shared by every body that plays the clip. Bodies
// that play a clip in step (townspeople set going together, the enemies of one wave) ask for
// the same time in the same frame: all but the first get the samples as they are. A track's
// turn (the rotation of its Euler angles) is worked out only when some bone needs it.
// Clips are read-only designer data: what a clip holds when it is first sampled is what its
// sampler keeps.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/TrackSampler.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace engine {

class ClipSampler {
  public:
    class TrackSample {
      public:
        Vec3 euler{}, offset{};  // as TrackSampler::Sample gives them
        // Quat::Euler(euler), worked out on first use.
        const Quat& Turn() const { return turned_ ? turn_ : WorkOutTurn(); }

      private:
        friend class ClipSampler;
        const Quat& WorkOutTurn() const;
        mutable bool turned_ = false;
        mutable Quat turn_;
    };

    explicit ClipSampler(const AnimationClip& clip);
    // The sampler of `clip`, shared by all who hold it (made anew once none does).
    static std::shared_ptr<ClipSampler> For(const AnimationClip& clip);

    // Every track at a clip time in 0..1 (as AnimationClip::ClipTime gives), in track order.
    const std::vector<TrackSample>& At(float time);
    std::size_t trackCount() const { return samplers_.size(); }

  private:
    std::vector<TrackSampler> samplers_;
    std::vector<TrackSample> samples_;
    bool sampled_ = false;
    std::uint32_t timeBits_ = 0;  // of the time `samples_` hold
};

}  // namespace engine
