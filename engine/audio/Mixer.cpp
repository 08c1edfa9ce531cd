/*
 * Sums the playing voices from sample buffers that the constructor fills once and that are only
 * read afterwards. The voice list is what the threads share, and it is touched only under the
 * mutex. A voice keeps its read position between Mix calls, so a sound carries on across output
 * buffers of any length.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

Mixer::Mixer() {
    for (std::size_t i = 0; i < effects_.size(); ++i)
        effects_[i] = Synthesize(static_cast<Effect>(i));
}

Mixer::VoiceId Mixer::Play(Effect effect, float gain, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (voices_.size() >= kMaxVoices) {
        // The oldest one-shot gives way.
        auto it =
            std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.loop; });
        // When every voice loops, none gives way. Ids start at 1, so the 0 returned here matches
        // no voice in SetGain or Stop.
        if (it == voices_.end()) return 0;
        voices_.erase(it);
    }
    VoiceId id = next_++;
    voices_.push_back({id, effect, 0, std::max(0.0f, gain), loop});
    return id;
}

void Mixer::SetGain(VoiceId id, float gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& v : voices_)
        if (v.id == id) v.gain = std::max(0.0f, gain);
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.id == id; });
}

std::size_t Mixer::VoiceCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return voices_.size();
}

void Mixer::Mix(std::int16_t* out, std::size_t samples) {
    std::vector<float> acc(samples, 0.0f);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& v : voices_) {
            const auto& data = effects_[static_cast<std::size_t>(v.effect)];
            // A looping voice without samples would wrap to position 0 and read past the end.
            // Clearing `loop` lets the erase below drop it.
            if (data.empty()) {
                v.position = 0;
                v.loop = false;
                continue;
            }
            for (std::size_t i = 0; i < samples; ++i) {
                if (v.position >= data.size()) {
                    if (!v.loop) break;
                    v.position = 0;
                }
                acc[i] += data[v.position++] * v.gain;
            }
        }
        std::erase_if(voices_, [&](const Voice& v) {
            return !v.loop && v.position >= effects_[static_cast<std::size_t>(v.effect)].size();
        });
    }
    for (std::size_t i = 0; i < samples; ++i) {
        // A soft knee keeps several loud voices from clipping hard.
        float s = std::tanh(acc[i]);
        // tanh stays within -1..1, so the result is at most 32000 in size and fits 16 bits.
        out[i] = static_cast<std::int16_t>(std::lround(s * 32000.0f));
    }
}

}  // namespace engine::audio
