#pragma once
// The one global random source. Integer ranges include the lower bound and exclude the upper;
// float ranges include both. Only the app seeds it.

#include <cstdint>

namespace engine {

class Random {
  public:
    // [min, max); returns min when max <= min.
    static int Range(int min, int max);
    // [min, max]
    static float Range(float min, float max);
    // [0, 1]
    static float Value();
    static void Seed(std::uint64_t seed);
    // Number of draws since start or the last seed: lets tests count how often code draws.
    static std::uint64_t DrawCount();
};

}  // namespace engine
