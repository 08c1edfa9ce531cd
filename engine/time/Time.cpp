#include "engine/time/Time.h"

namespace engine {
namespace {
struct TimeState {
    double now = 0;
    float dt = 0;
    std::uint64_t frames = 0;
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
    s.now += dt;
    s.dt = static_cast<float>(dt);
    ++s.frames;
}

void Time::Reset() {
    State() = TimeState{};
}

}  // namespace engine
