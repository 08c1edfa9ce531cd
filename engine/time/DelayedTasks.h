#pragma once
// Plain callbacks run after a delay, owned by no object. They belong to the scene they were
// asked for in: once a scene reload has been asked for, none runs any more, and the reload
// drops them. A task must still hold weak handles to the scene objects it touches.

#include <cstdint>
#include <functional>

namespace engine {

class DelayedTasks {
  public:
    // Runs `task` in the first later frame in which `seconds` have passed.
    static std::uint64_t After(double seconds, std::function<void()> task);
    static void Cancel(std::uint64_t id);
    static std::size_t Count();
    // Engine use. Halt: no task runs until Clear (a scene reload has been asked for).
    static void Tick();
    static void Halt();
    static void Clear();
};

}  // namespace engine
