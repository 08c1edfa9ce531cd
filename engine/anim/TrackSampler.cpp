#include "engine/anim/TrackSampler.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

float ChannelOf(const ClipKey& k, std::size_t channel) {
    const Vec3& v = channel < 3 ? k.rotation : k.position;
    const std::size_t axis = channel % 3;
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

using Axis = float Vec3::*;

Axis AxisOf(std::size_t channel) {
    const std::size_t axis = channel % 3;
    return axis == 0 ? &Vec3::x : axis == 1 ? &Vec3::y : &Vec3::z;
}

// (Through a named reference: GCC 12 writes `(c ? a : b).*axis = v` into a temporary.)
void Set(Vec3& v, Axis axis, float value) {
    v.*axis = value;
}

}  // namespace

TrackSampler::TrackSampler(const ClipTrack& track) {
    for (const ClipKey& k : track.keys) times_.push_back(k.time);
    if (track.keys.empty()) return;  // every channel fixed at +0, as ClipTrack::Sample gives
    for (std::size_t c = 0; c < kChannels; ++c) {
        const float first = ChannelOf(track.keys.front(), c);
        // Between two equal keys the interpolation adds +0 × u, which keeps every value but
        // -0 (it becomes +0): a -0 channel is sampled like a moving one.
        bool fixed = !(first == 0 && std::signbit(first));
        for (const ClipKey& k : track.keys)
            if (std::bit_cast<std::uint32_t>(ChannelOf(k, c)) !=
                std::bit_cast<std::uint32_t>(first))
                fixed = false;
        if (fixed) {
            Set(c < 3 ? fixedRotation_ : fixedPosition_, AxisOf(c), first);
            continue;
        }
        Moving m;
        m.rotation = c < 3;
        m.axis = AxisOf(c);
        for (const ClipKey& k : track.keys) m.values.push_back(ChannelOf(k, c));
        moving_.push_back(std::move(m));
    }
}

void TrackSampler::Sample(float time, Vec3& rotation, Vec3& position) const {
    rotation = fixedRotation_;
    position = fixedPosition_;
    if (moving_.empty()) return;
    // The same key search and the same arithmetic as ClipTrack::Sample.
    const std::size_t n = times_.size();
    if (time <= times_.front()) {
        for (const Moving& m : moving_)
            Set(m.rotation ? rotation : position, m.axis, m.values.front());
        return;
    }
    std::size_t i = 1;
    while (i < n && time > times_[i]) ++i;
    if (i == n) {
        for (const Moving& m : moving_)
            Set(m.rotation ? rotation : position, m.axis, m.values.back());
        return;
    }
    const float span = times_[i] - times_[i - 1];
    const float u = span > 0 ? (time - times_[i - 1]) / span : 1.0f;
    for (const Moving& m : moving_) {
        const float a = m.values[i - 1], b = m.values[i];
        Set(m.rotation ? rotation : position, m.axis, a + (b - a) * u);
    }
}

}  // namespace engine
