#pragma once
// A small mixer of the synthesized effects: Play starts a voice at a gain (looping voices
// keep playing until stopped by their id), Mix adds every voice into an output buffer of
// 16-bit samples and drops the voices that have ended. Safe to call Play and Stop from the
// game thread while the audio device's thread calls Mix.

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/audio/Synth.h"

namespace engine::audio {

class Mixer {
  public:
    using VoiceId = std::uint64_t;
    // Synthesizes every effect.
    Mixer();

    VoiceId Play(Effect effect, float gain, bool loop = false);
    void SetGain(VoiceId id, float gain);
    void Stop(VoiceId id);
    void Mix(std::int16_t* out, std::size_t samples);
    std::size_t VoiceCount();

    const std::vector<float>& Samples(Effect e) const {
        return effects_[static_cast<std::size_t>(e)];
    }

  private:
    struct Voice {
        VoiceId id;
        Effect effect;
        std::size_t position;
        float gain;
        bool loop;
    };
    static constexpr std::size_t kMaxVoices = 24;
    std::array<std::vector<float>, static_cast<std::size_t>(Effect::Count)> effects_;
    std::mutex mutex_;
    std::vector<Voice> voices_;
    VoiceId next_ = 1;
};

}  // namespace engine::audio
