// Navigation on a town-sized level: 100 x 100 ground with 20 buildings.
//   BM_FirstBuild        - Recast build of the layout (target: 100 ms or less)
//   BM_ReuseAfterReload  - the same layout loaded again, as on a restart (target: 1 ms or less)
//   BM_CrossTownPath     - NavMesh::CalculatePath corner to corner (target: median 10 us or less)
//   BM_BareDetour        - the same query as bare Detour calls, for comparison
//   BM_WrapperOverBare   - both, interleaved; counter `ratio` = wrapper / bare (target: 1.3 or
//   less)

#include <benchmark/benchmark.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <chrono>

#include "engine/nav/NavInternal.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace {

using engine::NavMesh;
using engine::Vec3;

// Start and goal sit near opposite corners of the ground, which reaches from -50 to 50 on x and z.
// The wrapper and the bare Detour calls both use them, so the two timings answer the same
// question.
constexpr Vec3 kFrom{-48, 0, -48};
constexpr Vec3 kTo{48, 0, 47};

void AddSource(engine::NavMeshSourceKind kind, Vec3 at, Vec3 size) {
    auto go = engine::GameObject::Create("Source");
    go->transform().SetPosition(at);
    auto* s = go->AddComponent<engine::NavMeshSource>();
    s->kind = kind;
    s->size = size;
    engine::SceneManager::Instance().AddRoot(go);
}

// A fresh scene with the town; the mesh is not touched.
void LoadTown() {
    engine::Engine::Reset();
    AddSource(engine::NavMeshSourceKind::Ground, {0, 0, 0}, {100, 0, 100});
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            // Widths cycle through 6, 8 and 10, and odd rows shift by 1 on x, so the gaps are not
            // uniform. For i = 2, j = 3: w = 6 + 2 * 2 = 10, x = -36 + 36 + 1 = 1, z = -30 + 60 =
            // 30.
            const float w = 6.0f + static_cast<float>((i + j) % 3) * 2.0f;
            const float x = -36.0f + 18.0f * static_cast<float>(i) + static_cast<float>(j % 2);
            const float z = -30.0f + 20.0f * static_cast<float>(j);
            AddSource(engine::NavMeshSourceKind::Obstacle, {x, 3, z}, {w, 6, 8});
        }
}

void BM_FirstBuild(benchmark::State& state) {
    LoadTown();
    for (auto _ : state) {
        state.PauseTiming();
        // The scene stays loaded for the whole loop; only the cache is dropped, untimed. Without
        // this, iterations after the first could reuse the finished layout, and the result would
        // no longer be the cost of a build.
        NavMesh::ClearCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(NavMesh::BuildFromScene());
    }
    state.counters["builds"] = NavMesh::BuildCount();
}
BENCHMARK(BM_FirstBuild)->Unit(benchmark::kMillisecond);

void BM_ReuseAfterReload(benchmark::State& state) {
    NavMesh::ClearCache();
    LoadTown();
    NavMesh::BuildFromScene();
    // Taken after the untimed build has filled the cache, so a higher count after the loop means a
    // reload was built anew instead of reused.
    const int builds = NavMesh::BuildCount();
    for (auto _ : state) {
        state.PauseTiming();
        // Recreates all 21 sources as new objects with the same numbers. Reuse therefore has to
        // come from the layout being equal, not from the objects being the same.
        LoadTown();
        state.ResumeTiming();
        benchmark::DoNotOptimize(NavMesh::BuildFromScene());
    }
    if (NavMesh::BuildCount() != builds) state.SkipWithError("the layout was rebuilt");
}
BENCHMARK(BM_ReuseAfterReload)->Unit(benchmark::kMicrosecond);

// Builds the town once per process; the query benchmarks and their repetitions then share that
// mesh. The flag does not notice a later LoadTown, which resets the engine, so benchmarks that
// load the town themselves must stay registered before the ones that call this.
void EnsureTown() {
    static bool ready = false;
    if (ready) return;
    LoadTown();
    NavMesh::BuildFromScene();
    ready = true;
}

void BM_CrossTownPath(benchmark::State& state) {
    EnsureTown();
    engine::NavMeshPath path;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NavMesh::CalculatePath(kFrom, kTo, path));
        benchmark::ClobberMemory();
    }
    // An incomplete path would time a different amount of work, so the run is reported as an
    // error. The check stays outside the loop and looks at the last result only.
    if (path.status != engine::NavMeshPathStatus::PathComplete)
        state.SkipWithError("cross-town path not complete");
    state.counters["corners"] = static_cast<double>(path.corners.size());
    // Reads the first tile alone, so the counter is the size of the whole mesh only while the mesh
    // is a single tile.
    const dtNavMesh* mesh = engine::nav_detail::CurrentQuery()->getAttachedNavMesh();
    state.counters["polys"] = mesh->getTile(0)->header->polyCount;
}
BENCHMARK(BM_CrossTownPath)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->DisplayAggregatesOnly(true);

// The four Detour calls the wrapper makes for a reachable target.
struct BareQuery {
    // The query and filter are fetched when the object is constructed, so EnsureTown must run
    // first and the mesh must not be replaced while the object is in use.
    const dtNavMeshQuery* q = engine::nav_detail::CurrentQuery();
    const dtQueryFilter* filter = &engine::nav_detail::Filter();
    // Half extents of the search box around each end: 1 unit sideways and 2 up or down.
    float ext[3] = {1, 2, 1};
    float s[3] = {kFrom.x, kFrom.y, kFrom.z};
    float e[3] = {kTo.x, kTo.y, kTo.z};
    // Fixed buffers keep allocation out of the timed calls. Their sizes must match the limits of
    // 512 polygons and 256 corners (three floats each) passed in Run.
    dtPolyRef polys[512];
    float straight[256 * 3];

    // Snaps both ends to the mesh, finds the corridor of polygons between them, then pulls it
    // straight into corner points. The corner count is returned so the caller can hand it to
    // DoNotOptimize and keep the work alive.
    int Run() {
        dtPolyRef sr = 0, er = 0;
        float sp[3], ep[3];
        q->findNearestPoly(s, ext, filter, &sr, sp);
        q->findNearestPoly(e, ext, filter, &er, ep);
        int n = 0, count = 0;
        q->findPath(sr, er, sp, ep, filter, polys, &n, 512);
        q->findStraightPath(sp, ep, polys, n, straight, nullptr, nullptr, &count, 256, 0);
        return count;
    }
};

void BM_BareDetour(benchmark::State& state) {
    EnsureTown();
    BareQuery bare;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bare.Run());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareDetour)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->DisplayAggregatesOnly(true);

void BM_WrapperOverBare(benchmark::State& state) {
    EnsureTown();
    BareQuery bare;
    engine::NavMeshPath path;
    using Clock = std::chrono::steady_clock;
    Clock::duration wrapped{}, plain{};
    // Batching makes the cost of reading the clock small beside the calls measured. Alternating
    // the batches within one iteration spreads drift in machine speed over both sides.
    constexpr int kBatch = 200;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(NavMesh::CalculatePath(kFrom, kTo, path));
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(bare.Run());
        auto t2 = Clock::now();
        wrapped += t1 - t0;
        plain += t2 - t1;
    }
    // Both sums cover the same number of calls in the same clock unit, so raw ticks divide
    // directly: 2.6 ms against 2.0 ms gives 1.3. The benchmark's own reported time is for 400
    // calls, 200 of each kind.
    state.counters["ratio"] =
        static_cast<double>(wrapped.count()) / static_cast<double>(plain.count());
}
BENCHMARK(BM_WrapperOverBare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
