// The game's own cost per frame (everything but drawing: the OnUpdate tick and all it sets
// off, physics, navigation, animation) on the shipped town, and the start of a level.
//   BM_HeaviestWaveFrame    - level 0 with its heaviest block of waves in play (six plain and
//                             two club enemies) walking in on eight townspeople
//                             (target: 167 us a frame or less, 1% of a 60 Hz frame)
//   BM_TwoHundredChasers    - 200 club enemies chasing the townspeople across the town's mesh
//                             (target: 1.67 ms a frame or less)
//   BM_LevelStartCached     - scene load, population and start events of level 0, the
//                             navigation mesh found in the layout cache, as on a restart
//                             (target: 50 ms or less)
//   BM_LevelStartFirst      - the same with the mesh built first, as at the first start
// Frames are 1/60 s of game time; the world is rebuilt (untimed) before it runs out of
// townspeople, so every timed frame has its crowd in play.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/prefs/Prefs.h"
#include "engine/random/Random.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/GameBoot.h"
#include "game/core/GameData.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyView.h"
#include "game/level/Level.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralView.h"

namespace {

using Brakvale::EnemyType;
using Brakvale::GameData;
constexpr double kDt = 1.0 / 60.0;

std::string DataDir() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data").string();
}

class NoInput final : public engine::InputSource {
  public:
    engine::InputFrame Poll(double) override { return {}; }
};

// A fresh engine with the game scene of `level` started (its first frame run).
void StartLevel(int level) {
    engine::Log::SetStderr(false);
    engine::Engine::Boot(Brakvale::GameEngineConfig(DataDir()));
    engine::Prefs::OpenInMemory();
    engine::Prefs::SetInt("LevelIndex", level);
    engine::Input::SetSource(std::make_shared<NoInput>());
    engine::Random::Seed(11);
    engine::SceneManager::Instance().LoadSceneNow("game");
    engine::Engine::Frame(kDt);
}

// Puts `count` enemies of `type` into play as the sequencer does, at the level's enemy spawn
// points in turn, or spread over a line across the far side of the town.
void SpawnEnemies(EnemyType type, int count, bool spread) {
    const auto& points = GameData::Instance().CurLevel()->View()->enemiesSpawnPoints;
    for (int i = 0; i < count; ++i) {
        auto enemy = Brakvale::Enemy::Create(type);
        engine::Vec3 at = points[static_cast<std::size_t>(i) % points.size()]->position();
        if (spread)
            at = {44.0f - static_cast<float>(i % 4) * 2.0f, 0,
                  -40.0f + static_cast<float>(i / 4) * 1.6f};
        enemy->View()->transform().SetPosition(at);
        enemy->View()->agent->SetEnabled(true);
        enemy->StartLogic();
    }
}

std::size_t Alive(const std::shared_ptr<GameData::NeutralList>& l) {
    return l ? l->size() : 0;
}

void RunFrames(benchmark::State& state, const std::function<void()>& build, int framesPerWorld) {
    build();
    int frames = 0;
    for (auto _ : state) {
        if (frames >= framesPerWorld || Alive(GameData::Instance().AllNeutrals()) < 2) {
            state.PauseTiming();
            build();
            frames = 0;
            state.ResumeTiming();
        }
        engine::Engine::Frame(kDt);
        ++frames;
    }
    state.counters["enemies"] = static_cast<double>(GameData::Instance().AllEnemies()->size());
    state.counters["townspeople"] = static_cast<double>(Alive(GameData::Instance().AllNeutrals()));
}

void BM_HeaviestWaveFrame(benchmark::State& state) {
    RunFrames(
        state,
        [] {
            StartLevel(0);
            SpawnEnemies(EnemyType::normal, 6, false);
            SpawnEnemies(EnemyType::withClub, 2, false);
            // Let them walk into town first.
            for (int i = 0; i < 600; ++i) engine::Engine::Frame(kDt);
        },
        1800);
}
BENCHMARK(BM_HeaviestWaveFrame)->Unit(benchmark::kMicrosecond);

void BM_TwoHundredChasers(benchmark::State& state) {
    RunFrames(
        state,
        [] {
            StartLevel(0);
            SpawnEnemies(EnemyType::withClub, 200, true);
            engine::Engine::Frame(kDt);
        },
        600);
}
BENCHMARK(BM_TwoHundredChasers)->Unit(benchmark::kMicrosecond);

void LevelStart(benchmark::State& state, bool cached) {
    StartLevel(0);
    int builds = engine::NavMesh::BuildCount();
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            engine::NavMesh::ClearCache();
            state.ResumeTiming();
        }
        engine::SceneManager::Instance().LoadSceneNow("game");
        engine::Engine::Frame(kDt);
    }
    state.counters["meshBuilds"] =
        benchmark::Counter(static_cast<double>(engine::NavMesh::BuildCount() - builds),
                           benchmark::Counter::kAvgIterations);
}
void BM_LevelStartCached(benchmark::State& state) {
    LevelStart(state, true);
}
void BM_LevelStartFirst(benchmark::State& state) {
    LevelStart(state, false);
}
BENCHMARK(BM_LevelStartCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelStartFirst)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
