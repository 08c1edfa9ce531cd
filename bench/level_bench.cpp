// The game's own cost per frame (everything but drawing: the OnUpdate tick and all it sets
// off, physics, navigation, animation) on the shipped town, and the start of a level.
//   BM_HeaviestWaveFrame/L  - the busiest second of a real play of shipped level L: the autoplay
//                             (seed 1) plays the level to its result; of the second with the
//                             most enemies alive, the frames' mean cost is the figure, the
//                             player's own thinking left out (target: 167 us a frame or less,
//                             1% of a 60 Hz frame)
//   BM_TwoHundredChasers    - 200 club enemies chasing the townspeople across the town's mesh
//                             (target: 1.67 ms a frame or less)
//   BM_LevelStartCached     - scene load, population and start events of level 0, the
//                             navigation mesh found in the layout cache, as on a restart
//                             (target: 50 ms or less)
//   BM_LevelStartFirst      - the same with the mesh built first, as at the first start
// Frames are 1/60 s of game time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/Autoplay.h"

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/prefs/Prefs.h"
#include "engine/random/Random.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/EventSystem.h"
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

// A fresh engine as a run of the game has it, with the game scene of `level` loaded and its
// input taken from `input`.
void BootLevel(int level, std::uint64_t seed, std::shared_ptr<engine::InputSource> input) {
    engine::Log::SetStderr(false);
    engine::Engine::Boot(Brakvale::GameEngineConfig(DataDir()));
    engine::Prefs::OpenInMemory();
    engine::Prefs::SetInt("LevelIndex", level);
    engine::Input::SetScreenSize(1280, 720);
    engine::Input::SetSource(std::move(input));
    engine::Random::Seed(seed);
    engine::SceneManager::Instance().LoadSceneNow("game");
}

// A fresh engine with the game scene of `level` started (its first frame run).
void StartLevel(int level) {
    BootLevel(level, 11, std::make_shared<NoInput>());
    engine::Engine::Frame(kDt);
}

using Clock = std::chrono::steady_clock;

// The autoplay, with the time it spends thinking kept apart from the game's.
class TimedPlayer final : public engine::InputSource {
  public:
    explicit TimedPlayer(std::uint64_t seed) : player_(seed) {}
    engine::InputFrame Poll(double t) override {
        const auto start = Clock::now();
        engine::InputFrame f = player_.Poll(t);
        thinking += Clock::now() - start;
        return f;
    }
    Clock::duration thinking{};

  private:
    app::Autoplay player_;
};

struct ResultWatch {
    bool came = false;
    void Came() { came = true; }
};

std::size_t EnemiesAlive() {
    std::size_t n = 0;
    if (const auto& all = GameData::Instance().AllEnemies())
        for (const auto& e : *all) n += e->dead ? 0 : 1;
    return n;
}

// One play of `level` to its result: per frame, the game's own cost and the enemies alive
// after it.
struct Play {
    std::vector<double> seconds;
    std::vector<std::size_t> enemies;
};

Play PlayLevel(int level, std::uint64_t seed) {
    constexpr double kLongestAttempt = 300;
    auto player = std::make_shared<TimedPlayer>(seed);
    BootLevel(level, seed, player);
    ResultWatch result;
    auto& main = Brakvale::EventSystem::Instance().MainEvents();
    main.Win.Subscribe(&result, &ResultWatch::Came);
    main.Lose.Subscribe(&result, &ResultWatch::Came);
    Play play;
    while (!result.came && engine::Time::Now() < kLongestAttempt) {
        player->thinking = {};
        const auto start = Clock::now();
        engine::Engine::Frame(kDt);
        const auto cost = Clock::now() - start - player->thinking;
        play.seconds.push_back(std::chrono::duration<double>(cost).count());
        play.enemies.push_back(EnemiesAlive());
    }
    main.Win.Unsubscribe(&result, &ResultWatch::Came);
    main.Lose.Unsubscribe(&result, &ResultWatch::Came);
    return play;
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
    constexpr std::size_t kBusyFrames = 60;
    const int level = static_cast<int>(state.range(0));
    double enemies = 0, at = 0;
    for (auto _ : state) {
        const Play play = PlayLevel(level, 1);
        // The second with the most enemies alive (the first such, on a tie).
        std::size_t best = 0, count = 0, bestCount = 0;
        for (std::size_t i = 0; i < play.enemies.size(); ++i) {
            count += play.enemies[i];
            if (i >= kBusyFrames) count -= play.enemies[i - kBusyFrames];
            if (i + 1 >= kBusyFrames && count > bestCount) {
                bestCount = count;
                best = i + 1 - kBusyFrames;
            }
        }
        double cost = 0;
        for (std::size_t i = best; i < best + kBusyFrames && i < play.seconds.size(); ++i)
            cost += play.seconds[i];
        state.SetIterationTime(cost / kBusyFrames);
        enemies = static_cast<double>(bestCount) / kBusyFrames;
        at = static_cast<double>(best) * kDt;
    }
    state.counters["enemiesAlive"] = enemies;
    state.counters["second"] = at;
}
BENCHMARK(BM_HeaviestWaveFrame)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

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
