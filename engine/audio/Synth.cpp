/*
 * Computes each effect as a sum of layers: Synthesize makes a silent buffer, the helpers add noise
 * and decaying tones into it, and the total is clamped at the end. Because they add rather than
 * overwrite, layers can overlap freely.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace engine::audio {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A small deterministic noise source.
struct Noise {
    std::uint32_t state;
    float Next() {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 give 0 to just under 2, shifted to -1 to just under 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

std::vector<float> Buffer(float seconds) {
    // The fraction is cut off: 0.35 s gives 7717 samples.
    return std::vector<float>(static_cast<std::size_t>(seconds * kSampleRate), 0.0f);
}

float Time(std::size_t i) {
    return static_cast<float>(i) / kSampleRate;
}

// Noise through a one-pole low-pass (cut 0..1: how much of each new sample passes).
void AddNoise(std::vector<float>& out, float gain, float decay, float cut, std::uint32_t seed) {
    Noise n{seed};
    float y = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        y += cut * (n.Next() - y);
        out[i] += gain * y * std::exp(-Time(i) * decay);
    }
}

// A sine sweeping from f0 to f1 (exponentially), decaying.
void AddTone(std::vector<float>& out, float gain, float f0, float f1, float decay,
             std::size_t from = 0, std::size_t length = 0) {
    // A zero length means up to the end of the buffer, so `from` must not lie beyond it.
    if (length == 0) length = out.size() - from;
    float phase = 0;
    for (std::size_t k = 0; k < length && from + k < out.size(); ++k) {
        float u = static_cast<float>(k) / static_cast<float>(length);
        float f = f0 * std::pow(f1 / f0, u);
        // The phase is summed step by step because the frequency changes with every sample. For a
        // sweep from 180 to 50 Hz, it is about 95 Hz halfway.
        phase += kTwoPi * f / kSampleRate;
        // Fades in over 4 ms, about 88 samples, so that a tone does not start with a click.
        float attack = std::min(1.0f, static_cast<float>(k) / (0.004f * kSampleRate));
        out[from + k] += gain * attack * std::sin(phase) * std::exp(-Time(k) * decay);
    }
}

void Notes(std::vector<float>& out, std::initializer_list<float> freqs, float each, float gain) {
    std::size_t step = static_cast<std::size_t>(each * kSampleRate);
    std::size_t at = 0;
    for (float f : freqs) {
        // Each note lasts two steps and so rings on under the next one. The quieter octave above
        // it fades faster.
        AddTone(out, gain, f, f, 4.0f, at, step * 2);
        AddTone(out, gain * 0.3f, f * 2, f * 2, 6.0f, at, step * 2);
        at += step;
    }
}

}  // namespace

std::vector<float> Synthesize(Effect effect) {
    std::vector<float> out;
    switch (effect) {
        case Effect::Shot:
            out = Buffer(0.35f);
            AddNoise(out, 0.9f, 22.0f, 0.6f, 11);
            AddTone(out, 0.7f, 180.0f, 50.0f, 14.0f);
            break;
        case Effect::Hit:
            out = Buffer(0.15f);
            AddTone(out, 0.8f, 140.0f, 60.0f, 30.0f);
            AddNoise(out, 0.3f, 40.0f, 0.3f, 23);
            break;
        case Effect::Break:
            out = Buffer(0.25f);
            AddNoise(out, 0.8f, 25.0f, 0.9f, 37);
            AddTone(out, 0.4f, 900.0f, 300.0f, 25.0f);
            break;
        case Effect::Blast:
            out = Buffer(1.4f);
            AddNoise(out, 1.0f, 3.5f, 0.08f, 41);
            AddNoise(out, 0.4f, 12.0f, 0.5f, 43);
            AddTone(out, 0.8f, 70.0f, 30.0f, 3.0f);
            break;
        case Effect::Fire: {
            out = Buffer(1.0f);
            // With a decay of 0 this layer keeps its level for the whole buffer.
            AddNoise(out, 0.25f, 0.0f, 0.05f, 53);
            Noise pops{59};
            for (int k = 0; k < 14; ++k) {
                // Maps the noise to a start within the first 0.95 s. The same generator also
                // supplies the samples of the pops, so changing their length moves all later ones.
                auto at =
                    static_cast<std::size_t>((pops.Next() * 0.5f + 0.5f) * 0.95f * kSampleRate);
                for (std::size_t i = 0; i < 90 && at + i < out.size(); ++i)
                    out[at + i] += 0.5f * pops.Next() * std::exp(-static_cast<float>(i) / 20.0f);
            }
            break;
        }
        case Effect::Tick:
            out = Buffer(0.06f);
            AddTone(out, 0.6f, 1200.0f, 1200.0f, 60.0f);
            break;
        case Effect::Win:
            out = Buffer(1.2f);
            Notes(out, {523.25f, 659.25f, 783.99f, 1046.5f}, 0.15f, 0.35f);
            break;
        case Effect::Lose:
            out = Buffer(1.4f);
            Notes(out, {392.0f, 329.63f, 261.63f, 196.0f}, 0.25f, 0.35f);
            break;
        case Effect::Count:
            break;
    }
    // Layers can add up beyond full scale: the gains of Shot total 1.6.
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
    return out;
}

}  // namespace engine::audio
