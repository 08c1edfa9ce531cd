#pragma once
// Plain callbacks run after a delay, owned by no object; they survive scene reloads, so a task
// must hold weak handles to anything of the scene it touches.

#include <cstdint>
#include <functional>

namespace engine {

class DelayedTasks {
  public:
    // Runs `task` in the first later frame in which `seconds` have passed.
    static std::uint64_t After(double seconds, std::function<void()> task);
    static void Cancel(std::uint64_t id);
    static std::size_t Count();
    // Engine use.
    static void Tick();
    static void Clear();
};

}  // namespace engine
