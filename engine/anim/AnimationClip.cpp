/*
 * Samples keyed animation tracks, checks a clip's data and turns a state's running time into a
 * time within the clip. ClipTime yields 0..1, the same range Validate demands of key times, and
 * Sample relies on the key order that Validate checks. Validate returns the first problem with its
 * JSON path, or an empty string when there is none.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {
bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

void ClipTrack::Sample(float time, Vec3& rotation, Vec3& position) const {
    rotation = position = Vec3{};
    if (keys.empty()) return;
    if (time <= keys.front().time) {
        rotation = keys.front().rotation;
        position = keys.front().position;
        return;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const ClipKey& b = keys[i];
        // Stops at the first key at or after the time. With keys at 0.2 and 0.6, time 0.3 gives u
        // = 0.1 / 0.4 = 0.25. Two keys at the same time make a jump: that exact time takes the
        // earlier one, anything later starts from the other.
        if (time > b.time) continue;
        const ClipKey& a = keys[i - 1];
        float span = b.time - a.time;
        float u = span > 0 ? (time - a.time) / span : 1.0f;
        rotation = Lerp(a.rotation, b.rotation, u);
        position = Lerp(a.position, b.position, u);
        return;
    }
    rotation = keys.back().rotation;
    position = keys.back().position;
}

std::string AnimationClip::Validate() const {
    if (tracks.empty()) return "$.tracks: a clip needs at least one track";
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        std::string at = "$.tracks[" + std::to_string(i) + "]";
        const ClipTrack& t = tracks[i];
        if (t.bones.empty()) return at + ".bones: a track needs at least one bone";
        for (std::size_t b = 0; b < t.bones.size(); ++b)
            if (t.bones[b].empty())
                return at + ".bones[" + std::to_string(b) + "]: a bone needs a path";
        if (!std::isfinite(t.pivotAt)) return at + ".pivotAt: must be a number";
        if (t.keys.empty()) return at + ".keys: a track needs at least one key";
        // Below the allowed range, so the first key always passes the order check.
        float last = -1;
        for (std::size_t k = 0; k < t.keys.size(); ++k) {
            std::string kat = at + ".keys[" + std::to_string(k) + "]";
            const ClipKey& key = t.keys[k];
            // Written as a negation so that NaN, which fails both comparisons, is rejected too.
            if (!(key.time >= 0 && key.time <= 1))
                return kat + ".time: must lie in 0..1 (a share of the state)";
            if (key.time < last) return kat + ".time: keys must come in time order";
            if (!Finite(key.rotation) || !Finite(key.position))
                return kat + ": rotation and position must be numbers";
            last = key.time;
        }
    }
    return {};
}

// Counts from 1, so 0 is never handed out.
std::uint64_t AnimationClip::NextSerial() {
    static std::uint64_t next = 0;
    return ++next;
}

// Looping, 2.25 becomes 0.25 and 2.0 becomes 1; without looping both become 1. Zero, negative and
// non-finite input gives 0.
float AnimationClip::ClipTime(float normalizedTime, bool loop) {
    if (!std::isfinite(normalizedTime) || normalizedTime <= 0) return 0;
    if (!loop) return std::min(normalizedTime, 1.0f);
    // The whole loops: below 2^23 the truncation (floor's bits for a positive number, without
    // calling it), above that the number itself (it has no fraction left).
    const float whole = normalizedTime < 8388608.0f
                            ? static_cast<float>(static_cast<std::int32_t>(normalizedTime))
                            : normalizedTime;
    float t = normalizedTime - whole;
    // The end of a loop is its last pose, not its first.
    return t == 0 ? 1.0f : t;
}

}  // namespace engine
