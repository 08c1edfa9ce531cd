/*
 * Wraps one lazily created 64-bit Mersenne Twister, seeded from the system until Seed replaces
 * that, and counts the requests made.
 */
#include "engine/random/Random.h"

#include <random>

namespace engine {
namespace {
struct RandomState {
    std::mt19937_64 gen{std::random_device{}()};
    std::uint64_t draws = 0;
};
RandomState& State() {
    static RandomState s;
    return s;
}
}  // namespace

int Random::Range(int min, int max) {
    auto& s = State();
    // Counted before the early return, so an empty range raises the count without advancing the
    // generator.
    ++s.draws;
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(s.gen);
}

float Random::Range(float min, float max) {
    auto& s = State();
    ++s.draws;
    if (max <= min) return min;
    // Draw on a closed interval: both bounds are reachable.
    std::uint64_t bits = s.gen() >> 40;  // 24 bits
    // The largest 24-bit value, 16777215, divided by itself gives exactly 1, so t reaches both
    // ends.
    float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
    return min + (max - min) * t;
}

float Random::Value() {
    return Range(0.0f, 1.0f);
}

void Random::Seed(std::uint64_t seed) {
    State().gen.seed(seed);
    State().draws = 0;
}

std::uint64_t Random::DrawCount() {
    return State().draws;
}

}  // namespace engine
