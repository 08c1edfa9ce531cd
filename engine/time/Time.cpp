#include "engine/time/Time.h"

namespace engine {
namespace {
struct TimeState {
    double now = 0;
    float dt = 0;
    std::uint64_t frames = 0;
    // Runs of equal steps are counted, not summed, so fixed-step time does not drift.
    double runStart = 0;
    double runStep = -1;
    std::uint64_t runLength = 0;
};
TimeState& State() {
    static TimeState s;
    return s;
}
}  // namespace

double Time::Now() {
    return State().now;
}
float Time::deltaTime() {
    return State().dt;
}
std::uint64_t Time::FrameCount() {
    return State().frames;
}

void Time::Advance(double dt) {
    auto& s = State();
    if (dt != s.runStep) {
        s.runStart = s.now;
        s.runStep = dt;
        s.runLength = 0;
    }
    ++s.runLength;
    s.now = s.runStart + s.runStep * static_cast<double>(s.runLength);
    s.dt = static_cast<float>(dt);
    ++s.frames;
}

void Time::Reset() {
    State() = TimeState{};
}

}  // namespace engine
