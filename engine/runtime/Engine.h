#pragma once
// The composition root of the engine: boots the services in a fixed order and runs one frame
// by calling each service by name, in this order:
//   input and UI clicks → time advance → physics step (contact and trigger callbacks)
//   → start → update → routines → tweens → delayed tasks → navigation agents → animators
//   → camera → late update → render → end of frame (destruction, scene load).
// No service knows about this file; the app and the test fixtures boot through it alike.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct EngineConfig {
    // The designer data folder (scenes, templates, records).
    std::string dataDir = "data";
    // Registers component types beyond the engine's own (the game's), run in this order.
    std::vector<std::function<void()>> registerComponents;
    // Run when this boot is torn down (booting again, Reset), before any service goes: what
    // lives outside the scene (the game's plain actors, held by their subscriptions) lets go
    // here, or it would go on hearing the next boot's events.
    std::vector<std::function<void()>> tearDown;
};

// The render stage, supplied by the windowed or offscreen build.
class FrameRenderer {
  public:
    virtual ~FrameRenderer() = default;
    virtual void Render(double dt) = 0;
};

class Engine {
  public:
    // Sets up every service for `config`: data folder and data source, component types, and
    // blank frame state. Booting again tears the previous boot down first.
    static void Boot(EngineConfig config);
    static const EngineConfig& Config();

    static void Frame(double dt);

    // Tears every service down (scene unloaded and forgotten; routines, tweens, delayed tasks
    // dropped; physics, navigation, UI and input state back to defaults; time at zero) and
    // boots again with the last config (the default one when none was given). The persistent
    // store, analytics, log and random source are the app's and stay as they are.
    static void Reset();

    // Null: no render stage (headless runs, tests).
    static void SetRenderer(std::shared_ptr<FrameRenderer> renderer);
};

}  // namespace engine
