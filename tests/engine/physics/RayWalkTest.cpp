#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/PhysicsFixture.h"
#include "engine/physics/detail/RayWalk.h"
#include "engine/scene/Layers.h"

namespace {

using engine::Physics;
using engine::RaycastHit;
using engine::Vec3;
using engine::physics_detail::WalkRay;

// A ball standing in each broadphase box; the nearest ball hit wins, ties to the lower index,
// as the world's ray query keeps its nearest hit.
struct Ball {
    btVector3 center;
    float radius;
};

struct NearestBall : btBroadphaseRayCallback {
    NearestBall(const std::vector<Ball>& all, btVector3 origin, btVector3 direction, float length)
        : balls(all), from(origin), dir(direction) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        int i = static_cast<int>(reinterpret_cast<std::intptr_t>(proxy->m_clientObject));
        const Ball& b = balls[static_cast<std::size_t>(i)];
        btVector3 oc = from - b.center;
        float bb = oc.dot(dir), c = oc.length2() - b.radius * b.radius;
        float disc = bb * bb - c;
        if (c <= 0 || bb > 0 || disc < 0) return true;
        float t = -bb - std::sqrt(disc);
        if (t > m_lambda_max) return true;
        if (hit >= 0 && (t > distance || (t == distance && i > hit))) return true;
        hit = i;
        distance = t;
        m_lambda_max = t;
        return true;
    }
    const std::vector<Ball>& balls;
    btVector3 from, dir;
    int hit = -1;
    float distance = 0;
};

// Every leaf the ray reaches, the ray kept at its full length.
struct EveryLeaf : btBroadphaseRayCallback {
    EveryLeaf(btVector3 dir, float length) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        leaves.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(proxy->m_clientObject)));
        return true;
    }
    std::vector<int> Sorted() const {
        std::vector<int> s = leaves;
        std::sort(s.begin(), s.end());
        return s;
    }
    std::vector<int> leaves;
};

// Many boxes, overlapping, touching and repeated, some resting in Bullet's tree of still objects
// and some just moved: the nearest-first walk finds what Bullet's own walk finds.
TEST(RayWalk, FindsWhatBulletsRayTestFinds) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-20.f, 20.f), size(0.2f, 3.f);
    std::vector<Ball> balls;
    std::vector<btBroadphaseProxy*> proxies;
    auto add = [&](btVector3 c, float r) {
        btVector3 half(r, r, r);
        auto index = static_cast<std::intptr_t>(balls.size());
        balls.push_back({c, r});
        proxies.push_back(broadphase.createProxy(
            c - half, c + half, 0, reinterpret_cast<void*>(index), 1, -1, &dispatcher));
    };
    for (int i = 0; i < 300; ++i) add({pos(rng), pos(rng) * 0.3f, pos(rng)}, size(rng));
    // A row of touching balls, and balls standing exactly in one another (ties in distance).
    for (int i = 0; i < 10; ++i) add({2.0f * static_cast<float>(i) - 9.f, 0, 0}, 1.0f);
    for (int i = 0; i < 3; ++i) add({0, 5, 0}, 1.5f);
    // Let Bullet move the boxes into its tree of still objects, then move some back.
    for (int i = 0; i < 4; ++i) broadphase.calculateOverlappingPairs(&dispatcher);
    for (std::size_t i = 0; i < proxies.size(); i += 3) {
        Ball& b = balls[i];
        b.center += btVector3(0.5f, 0, 0);
        btVector3 half(b.radius, b.radius, b.radius);
        broadphase.setAabb(proxies[i], b.center - half, b.center + half, &dispatcher);
    }
    ASSERT_NE(broadphase.m_sets[0].m_root, nullptr);
    ASSERT_NE(broadphase.m_sets[1].m_root, nullptr);

    std::vector<std::pair<btVector3, btVector3>> rays;
    for (int i = 0; i < 2000; ++i)
        rays.push_back({{pos(rng), pos(rng), pos(rng)}, {pos(rng), pos(rng), pos(rng)}});
    // Along the touching row and through the repeated balls, axis-aligned (zero components).
    rays.push_back({{-30, 0, 0}, {1, 0, 0}});
    rays.push_back({{30, 0, 0}, {-1, 0, 0}});
    rays.push_back({{0, 30, 0}, {0, -1, 0}});
    rays.push_back({{0, 5, -30}, {0, 0, 1}});
    int hits = 0;
    for (const auto& [from, toward] : rays) {
        btVector3 dir = toward.normalized();
        for (float length : {5.f, 60.f}) {
            NearestBall old(balls, from, dir, length), walked(balls, from, dir, length);
            broadphase.rayTest(from, from + dir * length, old);
            WalkRay(broadphase, from, walked);
            ASSERT_EQ(walked.hit, old.hit) << "ray from " << from.x() << " " << from.y() << " "
                                           << from.z() << " length " << length;
            if (old.hit >= 0) {
                ASSERT_EQ(walked.distance, old.distance);
                ++hits;
            }
            // Without a hit to cut it short, the walk lets in exactly the boxes Bullet's does.
            EveryLeaf all(dir, length), allWalked(dir, length);
            broadphase.rayTest(from, from + dir * length, all);
            WalkRay(broadphase, from, allWalked);
            ASSERT_EQ(allWalked.Sorted(), all.Sorted())
                << "ray from " << from.x() << " " << from.y() << " " << from.z();
        }
    }
    EXPECT_GT(hits, 500);  // the rays mostly hit something: the comparison means something
    for (auto* p : proxies) broadphase.destroyProxy(p, &dispatcher);
}

class RayTableTest : public physicstest::PhysicsTest {};

// The world's ray query through colliders that overlap, touch, are triggers or stand on other
// layers, before and after the world has stepped (still colliders rest in their own tree).
TEST_F(RayTableTest, NearestHitAmongOverlappingTouchingTriggerAndMaskedColliders) {
    int enemy = engine::Layers::NameToLayer("Enemy");
    // Along +Z from the origin: a trigger zone, two overlapping boxes (the second joined later),
    // two boxes that touch face to face, a box on the "Enemy" layer, and a ball inside a box.
    Sphere("Zone", {0, 0, 3}, 1.0f, /*trigger=*/true);
    Box("OverlapA", {0, 0, 8});
    Box("OverlapB", {0, 0, 8.5f});
    Box("TouchA", {0, 3, 10});
    Box("TouchB", {0, 3, 11});
    Box("Masked", {0, -3, 10})->gameObject().layer = enemy;
    Box("Same1", {3, 0, 10});
    Box("Same2", {3, 0, 10});
    Box("Shell", {-3, 0, 10});
    Sphere("Core", {-3, 0, 10}, 0.3f, /*trigger=*/false);
    struct Case {
        const char* what;
        Vec3 origin, dir;
        engine::LayerMask mask;
        engine::QueryTriggerInteraction triggers;
        const char* expected;
        float distance;
    };
    using QTI = engine::QueryTriggerInteraction;
    const engine::LayerMask all = engine::kAllLayers;
    const engine::LayerMask notEnemy = ~engine::Layers::GetMask({"Enemy"});
    const Case cases[] = {
        {"a trigger counts when asked", {0, 0, 0}, {0, 0, 1}, all, QTI::Collide, "Zone", 2},
        {"a trigger is passed by when not",
         {0, 0, 0},
         {0, 0, 1},
         all,
         QTI::Ignore,
         "OverlapA",
         7.5f},
        {"overlapping: the nearer face",
         {0, 0, 20},
         {0, 0, -1},
         all,
         QTI::Ignore,
         "OverlapB",
         11.0f},
        {"touching: the first of the two", {0, 3, 0}, {0, 0, 1}, all, QTI::Ignore, "TouchA", 9.5f},
        {"touching, from the far side", {0, 3, 20}, {0, 0, -1}, all, QTI::Ignore, "TouchB", 8.5f},
        {"masked out: nothing behind", {0, -3, 0}, {0, 0, 1}, notEnemy, QTI::Ignore, nullptr, 0},
        {"masked in", {0, -3, 0}, {0, 0, 1}, all, QTI::Ignore, "Masked", 9.5f},
        {"the same box twice: the one that came first",
         {3, 0, 0},
         {0, 0, 1},
         all,
         QTI::Ignore,
         "Same1",
         9.5f},
        {"a ball inside a box: the box", {-3, 0, 0}, {0, 0, 1}, all, QTI::Ignore, "Shell", 9.5f},
        {"from inside a box: what is beyond", {-3, 0, 10}, {0, 1, 0}, all, QTI::Ignore, nullptr, 0},
        {"from the face where two touch: the box ahead",
         {0, 3, 10.5f},
         {0, 0, 1},
         all,
         QTI::Ignore,
         "TouchB",
         0},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (pass ? " (after steps)" : ""));
            RaycastHit hit;
            bool found = Physics::Raycast(c.origin, c.dir, hit, 50, c.mask, c.triggers);
            ASSERT_EQ(found, c.expected != nullptr);
            if (!found) continue;
            EXPECT_EQ(hit.collider->gameObject().name, c.expected);
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        }
        Frames(5);
    }
}

}  // namespace
