#pragma once
// Frame time. Headless runs advance by a fixed delta; windowed runs by real time, clamped.

#include <cstdint>

namespace engine {

class Time {
  public:
    // Seconds since the game started, as of this frame.
    static double Now();
    static float time() { return static_cast<float>(Now()); }
    static float deltaTime();
    static std::uint64_t FrameCount();

    // Engine use: start the next frame `dt` seconds after the previous one.
    static void Advance(double dt);
    static void Reset();
};

}  // namespace engine
