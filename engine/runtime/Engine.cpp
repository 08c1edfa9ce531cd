#include "engine/runtime/Engine.h"

#include <array>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/time/DelayedTasks.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {
struct NamedHook {
    std::string name;
    Engine::Hook hook;
};
std::array<std::vector<NamedHook>, 4>& Hooks() {
    static std::array<std::vector<NamedHook>, 4> h;
    return h;
}
void RunStage(Stage s, double dt) {
    auto& list = Hooks()[static_cast<std::size_t>(s)];
    for (std::size_t i = 0; i < list.size(); ++i) list[i].hook(dt);
}
}  // namespace

void Engine::AddStageHook(Stage stage, const std::string& name, Hook hook) {
    auto& list = Hooks()[static_cast<std::size_t>(stage)];
    for (auto& h : list)
        if (h.name == name) {
            h.hook = std::move(hook);
            return;
        }
    list.push_back({name, std::move(hook)});
}

void Engine::RemoveStageHook(Stage stage, const std::string& name) {
    std::erase_if(Hooks()[static_cast<std::size_t>(stage)],
                  [&](const NamedHook& h) { return h.name == name; });
}

void Engine::Frame(double dt) {
    auto& scene = SceneManager::Instance();
    Input::BeginFrame(Time::Now() + dt);
    Time::Advance(dt);
    RunStage(Stage::Physics, dt);
    scene.RunStarts();
    scene.RunUpdates();
    Routines::Tick();
    Tweens::Tick(static_cast<float>(dt));
    DelayedTasks::Tick();
    RunStage(Stage::Navigation, dt);
    RunStage(Stage::Animation, dt);
    scene.RunLateUpdates();
    RunStage(Stage::Render, dt);
    scene.EndOfFrame();
}

void Engine::Reset() {
    SceneManager::Instance().UnloadAll();
    Routines::Clear();
    Tweens::Clear();
    DelayedTasks::Clear();
    Time::Reset();
}

}  // namespace engine
