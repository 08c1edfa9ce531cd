// The UI's share of a windowed frame that is not drawing, on the shipped game scene of level 2
// after 20 s of autoplay (the play screen over a busy town, 1280x720):
//   BM_UiLayout/1   - the frame's UI as draw commands, with the button under the pointer found
//                     in the same walk
//   BM_UiLayout/0   - the same with no pointer (paused: nothing hovered)
//   BM_UiButtonAt   - the pointer's own search for the button under it (a walk of the whole
//                     scene), which the layout above makes unnecessary for the hover

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/Autoplay.h"

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/random/Random.h"
#include "engine/render/UiLayout.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UI.h"
#include "game/core/GameBoot.h"

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kWarmFrames = 20 * 60;
constexpr float kPointerX = 900, kPointerY = 500;

class Player final : public engine::InputSource {
  public:
    engine::InputFrame Poll(double t) override { return player_.Poll(t); }

  private:
    app::Autoplay player_{5};
};

void BusyLevelTwo() {
    static bool booted = false;
    if (booted) return;
    booted = true;
    engine::Log::SetStderr(false);
    engine::Engine::Boot(Brakvale::GameEngineConfig(
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "data").string()));
    engine::Prefs::OpenInMemory();
    engine::Prefs::SetInt("LevelIndex", 2);
    engine::Input::SetScreenSize(1280, 720);
    engine::Input::SetSource(std::make_shared<Player>());
    engine::Random::Seed(5);
    engine::SceneManager::Instance().LoadSceneNow("game");
    for (int i = 0; i < kWarmFrames; ++i) engine::Engine::Frame(kDt);
}

void BM_UiLayout(benchmark::State& state) {
    BusyLevelTwo();
    engine::render::UiPointer pointer{state.range(0) != 0, kPointerX, kPointerY, false};
    for (auto _ : state) {
        auto ui = engine::render::LayoutUi(engine::SceneManager::Instance(), pointer);
        benchmark::DoNotOptimize(ui.data());
    }
}
BENCHMARK(BM_UiLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_UiButtonAt(benchmark::State& state) {
    BusyLevelTwo();
    for (auto _ : state) {
        engine::Button* b = engine::UI::ButtonAt({kPointerX, kPointerY, 0});
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_UiButtonAt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
