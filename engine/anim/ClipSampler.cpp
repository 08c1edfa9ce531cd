/*
 * Samples a clip's tracks once per clip time and hands the same results to all who hold the
 * sampler. For finds the live sampler by clip serial or makes one. At refills the samples in place
 * when the time's bits change, so a reference it returned earlier then shows the new time.
 */
#include "engine/anim/ClipSampler.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace engine {

const Quat& ClipSampler::TrackSample::WorkOutTurn() const {
    turn_ = Quat::Euler(euler);
    turned_ = true;
    return turn_;
}

ClipSampler::ClipSampler(const AnimationClip& clip) : samples_(clip.tracks.size()) {
    samplers_.reserve(clip.tracks.size());
    for (const ClipTrack& t : clip.tracks) samplers_.emplace_back(t);
}

std::shared_ptr<ClipSampler> ClipSampler::For(const AnimationClip& clip) {
    // By serial: a clip made where another was freed never gets the other's sampler.
    static std::vector<std::pair<std::uint64_t, std::weak_ptr<ClipSampler>>> samplers;
    std::erase_if(samplers, [](const auto& s) { return s.second.expired(); });
    for (const auto& [serial, sampler] : samplers)
        if (serial == clip.serial()) return sampler.lock();
    auto made = std::make_shared<ClipSampler>(clip);
    samplers.emplace_back(clip.serial(), made);
    return made;
}

const std::vector<ClipSampler::TrackSample>& ClipSampler::At(float time) {
    const auto bits = std::bit_cast<std::uint32_t>(time);
    if (sampled_ && bits == timeBits_) return samples_;
    // Needed beside timeBits_, whose starting 0 is also the bits of time 0.
    sampled_ = true;
    timeBits_ = bits;
    for (std::size_t i = 0; i < samplers_.size(); ++i) {
        TrackSample& s = samples_[i];
        samplers_[i].Sample(time, s.euler, s.offset);
        // The cached turn belongs to the old angles.
        s.turned_ = false;
    }
    return samples_;
}

}  // namespace engine
