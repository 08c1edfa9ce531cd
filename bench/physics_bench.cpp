// Physics queries on a town-sized layout: our Raycast and OverlapSphere beside the bare Bullet
// calls they stand on, in the same world. Ground 100×100, 20 buildings, 300 colliders in all.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/World.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"

namespace {

using engine::Vec3;

struct Town {
    std::vector<Vec3> rayFrom, rayTo;
    std::vector<Vec3> blasts;
    engine::LayerMask enemyMask = 0;

    Town() {
        engine::Engine::Reset();
        int enemy = engine::Layers::NameToLayer("Enemy");
        enemyMask = engine::Layers::GetMask({"Enemy"});
        auto add = [](std::shared_ptr<engine::GameObject> go) {
            engine::SceneManager::Instance().AddRoot(std::move(go));
        };
        auto ground = engine::GameObject::Create("Ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->size = {100, 1, 100};
        add(ground);
        // 20 buildings on a loose grid.
        for (int i = 0; i < 20; ++i) {
            auto b = engine::GameObject::Create("House");
            float x = -40.0f + 20.0f * static_cast<float>(i % 5);
            float z = -30.0f + 20.0f * static_cast<float>(i / 5);
            b->transform().SetPosition({x, 4, z});
            b->transform().SetEulerAngles({0, 15.0f * static_cast<float>(i), 0});
            b->AddComponent<engine::BoxCollider>()->size = {8, 8, 6};
            add(b);
        }
        // 279 actors and props: enemy bodies with a trigger volume, parts, balloons, crates.
        std::uint32_t seed = 12345;
        auto rnd = [&seed](float lo, float hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        int made = 21;
        while (made < 300) {
            auto a = engine::GameObject::Create("Actor");
            a->transform().SetPosition({rnd(-48, 48), 1, rnd(-48, 48)});
            int kind = made % 4;
            if (kind == 0) {
                a->layer = enemy;
                a->tag = "Enemy";
                a->AddComponent<engine::CapsuleCollider>();
                a->AddComponent<engine::Rigidbody>()->isKinematic = true;
            } else if (kind == 1) {
                auto* t = a->AddComponent<engine::SphereCollider>();
                t->isTrigger = true;
                t->radius = 1.5f;
            } else if (kind == 2) {
                a->layer = enemy;
                a->tag = "GasBallon";
                a->AddComponent<engine::SphereCollider>()->radius = 0.6f;
            } else {
                a->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
            }
            add(a);
            ++made;
        }
        engine::Engine::Frame(1.0 / 60);
        // The hero's sight: from a tower above the town, down into it.
        for (int i = 0; i < 256; ++i) {
            Vec3 from{rnd(-10, 10), 30, -60};
            Vec3 to{rnd(-48, 48), 0, rnd(-48, 48)};
            rayFrom.push_back(from);
            rayTo.push_back(from + (to - from).Normalized() * 200.0f);
            blasts.push_back({rnd(-45, 45), 1, rnd(-45, 45)});
        }
    }
};

Town& TheTown() {
    static Town town;
    return town;
}

btCollisionWorld& Bullet() {
    return engine::physics_detail::World::Instance().bullet();
}

void BM_Raycast(benchmark::State& state) {
    Town& t = TheTown();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        engine::RaycastHit hit;
        Vec3 d = t.rayTo[i] - t.rayFrom[i];
        hits += engine::Physics::Raycast(t.rayFrom[i], d, hit, 200.0f, engine::kAllLayers);
        benchmark::DoNotOptimize(hit);
        i = (i + 1) % t.rayFrom.size();
    }
    state.counters["hit%"] =
        100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Raycast_BareBullet(benchmark::State& state) {
    Town& t = TheTown();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        btVector3 from = engine::physics_detail::ToBt(t.rayFrom[i]);
        btVector3 to = engine::physics_detail::ToBt(t.rayTo[i]);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        Bullet().rayTest(from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
        i = (i + 1) % t.rayFrom.size();
    }
    state.counters["hit%"] =
        100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_RaycastEnemyLayer(benchmark::State& state) {
    Town& t = TheTown();
    std::size_t i = 0;
    for (auto _ : state) {
        engine::RaycastHit hit;
        Vec3 d = t.rayTo[i] - t.rayFrom[i];
        benchmark::DoNotOptimize(
            engine::Physics::Raycast(t.rayFrom[i], d, hit, 200.0f, t.enemyMask));
        i = (i + 1) % t.rayFrom.size();
    }
}

void BM_OverlapSphere(benchmark::State& state) {
    Town& t = TheTown();
    std::vector<engine::Collider*> out;
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        found += engine::Physics::OverlapSphere(t.blasts[i], 5.0f, out, engine::kAllLayers);
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) % t.blasts.size();
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_OverlapSphereAllocating(benchmark::State& state) {
    Town& t = TheTown();
    std::size_t i = 0;
    for (auto _ : state) {
        auto out = engine::Physics::OverlapSphere(t.blasts[i], 5.0f, t.enemyMask);
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) % t.blasts.size();
    }
}

// The same question asked of Bullet directly: a sphere object tested against the world.
void BM_OverlapSphere_BareBulletContactTest(benchmark::State& state) {
    Town& t = TheTown();
    struct Collect : btCollisionWorld::ContactResultCallback {
        std::vector<const btCollisionObject*>* out;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            const btCollisionObject* o = a->getCollisionObject();
            if (o == probe) o = b->getCollisionObject();
            if (out->empty() || out->back() != o) out->push_back(o);
            return 0;
        }
        const btCollisionObject* probe = nullptr;
    };
    btSphereShape sphere(5.0f);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    std::vector<const btCollisionObject*> out;
    Collect cb;
    cb.out = &out;
    cb.probe = &probe;
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        out.clear();
        probe.setWorldTransform(
            btTransform(btQuaternion::getIdentity(), engine::physics_detail::ToBt(t.blasts[i])));
        Bullet().contactTest(&probe, cb);
        found += out.size();
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) % t.blasts.size();
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_PhysicsStep(benchmark::State& state) {
    TheTown();
    for (auto _ : state) engine::Physics::Step(1.0 / 60);
}

constexpr int kReps = 5;
BENCHMARK(BM_Raycast)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_Raycast_BareBullet)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_RaycastEnemyLayer)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_OverlapSphere)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_OverlapSphereAllocating)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_OverlapSphere_BareBulletContactTest)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep)->Repetitions(kReps)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
