#pragma once
// One frame of the engine, in the contract's order:
//   input → time advance → physics step → start → update → routines → tweens → delayed tasks
//   → navigation agents → animators → late update → render → end-of-frame destruction and
//   scene load.
// Services that live outside the core (physics, navigation, animation, render) plug into their
// stage with AddStageHook.

#include <functional>
#include <string>

namespace engine {

enum class Stage { Physics, Navigation, Animation, Render };

class Engine {
  public:
    using Hook = std::function<void(double dt)>;
    // Several hooks may share a stage; they run in the order added. A hook with the name of an
    // existing one replaces it.
    static void AddStageHook(Stage stage, const std::string& name, Hook hook);
    static void RemoveStageHook(Stage stage, const std::string& name);

    static void Frame(double dt);

    // Back to a blank process state: scene unloaded; routines, tweens, delayed tasks cleared;
    // time at zero. Used between tests and by tools.
    static void Reset();
};

}  // namespace engine
