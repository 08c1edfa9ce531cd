#pragma once
// The game's sound effects, synthesized at start-up (no sound files): mono float samples in
// -1..1 at kSampleRate. Each effect is made from a fixed seed, so it sounds the same every run.

#include <vector>

namespace engine::audio {

constexpr int kSampleRate = 22050;

enum class Effect { Shot, Hit, Break, Blast, Fire, Tick, Win, Lose, Count };

std::vector<float> Synthesize(Effect effect);

}  // namespace engine::audio
