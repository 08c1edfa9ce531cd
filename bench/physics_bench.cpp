// Physics on a town-sized layout: our Raycast and OverlapSphere beside the bare Bullet calls they
// stand on, in the same world, and the physics step: the idle town, the town with its enemies
// walking, and the town with 30 ragdolls. Ground 100×100, 20 buildings, 300 colliders in all.

#include <benchmark/benchmark.h>

#include <cmath>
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
    std::vector<engine::Transform*> enemies;  // kinematic bodies, moved by their transforms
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
                enemies.push_back(&a->transform());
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
        btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            // Bullet also reports points within its contact margin; the wrapper's question is
            // "within the radius", so only touching or overlapping points count.
            if (p.getDistance() > 0) return 0;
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

// Nothing moves: static geometry, idle triggers, enemies standing still.
void BM_PhysicsStep_IdleTown(benchmark::State& state) {
    TheTown();
    for (auto _ : state) engine::Physics::Step(1.0 / 60);
}

// The same world stepped by Bullet alone: no transforms read, no callbacks delivered.
void BM_PhysicsStep_IdleTown_BareBullet(benchmark::State& state) {
    TheTown();
    auto& world = engine::physics_detail::World::Instance().bullet();
    for (auto _ : state) world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
}

// Every enemy walks a little each frame (its transform moved, as navigation does).
void BM_PhysicsStep_WalkingEnemies(benchmark::State& state) {
    Town& t = TheTown();
    float phase = 0;
    for (auto _ : state) {
        phase += 0.05f;
        Vec3 d{0.02f * std::sin(phase), 0, 0.02f * std::cos(phase)};
        for (engine::Transform* e : t.enemies) e->SetPosition(e->position() + d);
        engine::Physics::Step(1.0 / 60);
    }
}

// A ragdoll as the enemies have: 10 capsule bodies under one root, 9 joints.
void AddRagdoll(Vec3 at) {
    auto root = engine::GameObject::Create("Ragdoll");
    root->transform().SetPosition(at);
    struct Part {
        const char* name;
        Vec3 offset;
        int parent;
    };
    const Part parts[10] = {{"Hips", {0, 1.0f, 0}, -1},        {"Spine", {0, 1.4f, 0}, 0},
                            {"Chest", {0, 1.8f, 0}, 1},        {"Head", {0, 2.3f, 0}, 2},
                            {"ArmL", {-0.5f, 1.8f, 0}, 2},     {"ArmR", {0.5f, 1.8f, 0}, 2},
                            {"ForearmL", {-0.9f, 1.8f, 0}, 4}, {"ForearmR", {0.9f, 1.8f, 0}, 5},
                            {"LegL", {-0.2f, 0.5f, 0}, 0},     {"LegR", {0.2f, 0.5f, 0}, 0}};
    std::vector<engine::Rigidbody*> bodies;
    for (const Part& p : parts) {
        auto part = engine::GameObject::Create(p.name);
        part->transform().SetParent(&root->transform(), false);
        part->transform().SetLocalPosition(p.offset);
        auto* c = part->AddComponent<engine::CapsuleCollider>();
        c->radius = 0.15f;
        c->height = 0.4f;
        auto* rb = part->AddComponent<engine::Rigidbody>();
        rb->mass = 5;
        if (p.parent >= 0)
            part->AddComponent<engine::CharacterJoint>()->connectedBody =
                engine::HandleTo(bodies[static_cast<std::size_t>(p.parent)]);
        bodies.push_back(rb);
    }
    engine::SceneManager::Instance().AddRoot(std::move(root));
}

// The town with 30 live ragdolls, falling and then lying on the ground. It builds a town of its
// own, so it is registered after every benchmark on the shared one.
void ThirtyRagdolls() {
    static Town town;  // rebuilt below on every run
    town = Town();
    for (int i = 0; i < 30; ++i) {
        float f = static_cast<float>(i);
        AddRagdoll({-44.0f + 3.0f * f, 0.5f, -40.0f + 2.5f * f});
    }
    engine::Engine::Frame(1.0 / 60);
}

// One second of play (60 steps) starting state.range(0) steps after 30 bodies go limp at once;
// the town is built again (untimed) for every second measured.
template <class StepFn>
void RagdollsFalling(benchmark::State& state, StepFn step) {
    const auto from = state.range(0);
    int k = 0;
    for (auto _ : state) {
        if (k++ % 60 == 0) {
            state.PauseTiming();
            ThirtyRagdolls();
            for (std::int64_t i = 0; i < from; ++i) engine::Physics::Step(1.0 / 60);
            state.ResumeTiming();
        }
        step();
    }
    state.counters["joints"] = static_cast<double>(engine::Physics::JointCount());
}

// Lying: 10 s later, at rest on the ground (bodies at rest sleep until something wakes them).
template <class StepFn>
void RagdollsLying(benchmark::State& state, StepFn step) {
    ThirtyRagdolls();
    for (int i = 0; i < 600; ++i) engine::Physics::Step(1.0 / 60);
    for (auto _ : state) step();
}

void OurStep() {
    engine::Physics::Step(1.0 / 60);
}
void BareStep() {
    engine::physics_detail::World::Instance().bullet().stepSimulation(1.0f / 60, 0, 1.0f / 60);
}

void BM_PhysicsStep_ThirtyRagdollsFalling(benchmark::State& s) {
    RagdollsFalling(s, OurStep);
}
void BM_PhysicsStep_ThirtyRagdollsFalling_BareBullet(benchmark::State& s) {
    RagdollsFalling(s, BareStep);
}
void BM_PhysicsStep_ThirtyRagdollsLying(benchmark::State& s) {
    RagdollsLying(s, OurStep);
}
void BM_PhysicsStep_ThirtyRagdollsLying_BareBullet(benchmark::State& s) {
    RagdollsLying(s, BareStep);
}

constexpr int kReps = 5;
BENCHMARK(BM_Raycast)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_Raycast_BareBullet)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_RaycastEnemyLayer)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_OverlapSphere)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_OverlapSphereAllocating)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_OverlapSphere_BareBulletContactTest)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep_IdleTown)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep_IdleTown_BareBullet)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep_WalkingEnemies)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep_ThirtyRagdollsFalling)
    ->DenseRange(0, 240, 60)
    ->Repetitions(kReps)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep_ThirtyRagdollsFalling_BareBullet)
    ->DenseRange(0, 240, 60)
    ->Repetitions(kReps)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep_ThirtyRagdollsLying)->Repetitions(kReps)->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep_ThirtyRagdollsLying_BareBullet)
    ->Repetitions(kReps)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
