/*
 * Boots and tears down the engine's services and drives them through a frame. One static state
 * holds the last config, whether a boot has happened, and the renderer. Boot takes down the
 * previous set with the config it was booted with, then starts anew; Reset does the same with a
 * copy of that config. The renderer is set apart from the config and outlasts both.
 */
#include "engine/runtime/Engine.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/camera/CameraBrain.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "engine/runtime/EngineComponents.h"
#include "engine/scene/DataSource.h"
#include "engine/scene/Scene.h"
#include "engine/time/DelayedTasks.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"

namespace engine {
namespace {

struct EngineState {
    EngineConfig config;
    bool booted = false;
    std::shared_ptr<FrameRenderer> renderer;
};

// Made on first use, so Config and SetRenderer work before any Boot.
EngineState& State() {
    static EngineState s;
    return s;
}

// Reverse order of boot: the scene first, so that every component leaves its service while
// that service still stands.
void TearDown(const EngineConfig& config) {
    // Empty functions in the list are skipped, as they are in the registration list.
    for (const auto& letGo : config.tearDown)
        if (letGo) letGo();
    SceneManager::Instance().Clear();
    Routines::Clear();
    Tweens::Clear();
    DelayedTasks::Clear();
    Physics::ResetSettings();
    NavMesh::SetSettings(NavMeshSettings{});
    UI::Reset();
    Input::Reset();
    Time::Reset();
}

void BootServices(const EngineConfig& config) {
    // Time starts from zero and the data source is in place before any component type is
    // registered; the engine's types come before the game's.
    Time::Reset();
    Assets::SetDataDir(config.dataDir);
    DataSource::Set(std::make_shared<FileDataSource>());
    RegisterEngineComponents();
    for (const auto& registerSet : config.registerComponents)
        if (registerSet) registerSet();
    Tweens::Init();
    // Nothing of the old scene runs once a reload has been asked for: a wave routine or a
    // shot's arrival in that gap would create actors after everything was told to detach.
    SceneManager::Instance().SetLoadHooks({[] {
                                               Routines::Halt();
                                               Tweens::Halt();
                                               DelayedTasks::Halt();
                                           },
                                           [] {
                                               Routines::Clear();
                                               Tweens::Clear();
                                               DelayedTasks::Clear();
                                           }});
}

}  // namespace

void Engine::Boot(EngineConfig config) {
    auto& s = State();
    // This has to use the old config, whose tearDown functions belong to the boot that is ending,
    // so it comes before the assignment.
    if (s.booted) TearDown(s.config);
    s.config = std::move(config);
    BootServices(s.config);
    s.booted = true;
}

const EngineConfig& Engine::Config() {
    return State().config;
}

void Engine::Reset() {
    // Copied, not moved: Boot still reads the stored config to tear down. Before a first boot this
    // is the default one, and nothing is torn down.
    EngineConfig config = State().config;
    Boot(std::move(config));
}

void Engine::SetRenderer(std::shared_ptr<FrameRenderer> renderer) {
    State().renderer = std::move(renderer);
}

void Engine::Frame(double dt) {
    auto& scene = SceneManager::Instance();
    const float fdt = static_cast<float>(dt);
    // Time advances only after the input and UI steps, so input is given the time this frame is
    // about to have: at 2.0 with a step of 0.5, that is 2.5.
    Input::BeginFrame(Time::Now() + dt);
    UI::ProcessInput();
    Time::Advance(dt);
    Physics::Step(dt);
    scene.RunStarts();
    scene.RunUpdates();
    Routines::Tick();
    Tweens::Tick(fdt);
    DelayedTasks::Tick();
    NavMesh::StepAgents(fdt);
    Animator::StepAll(fdt);
    CameraBrain::StepAll(fdt);
    scene.RunLateUpdates();
    // Drawn after late update, so the picture has the frame's final positions, and before the end
    // of the frame destroys objects or loads a scene.
    if (auto& r = State().renderer) r->Render(dt);
    scene.EndOfFrame();
}

}  // namespace engine
