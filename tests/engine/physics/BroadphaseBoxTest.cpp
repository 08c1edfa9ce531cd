#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsFixture.h"
#include "engine/physics/detail/World.h"

namespace {

using engine::Vec3;
using physicstest::PhysicsTest;

// The world keeps the broadphase boxes of the colliders it moves larger than their shapes and
// skips Bullet's own box pass for them. After every step: each such object's broadphase box and
// the box the pair tests start from must hold the box Bullet would have worked out, every pair
// whose shapes' boxes overlap must be in Bullet's pair cache, and Bullet's lists of what was
// touched must still hold every proxy once.
class BroadphaseBoxTest : public PhysicsTest {
  protected:
    // The smallest box around the object's shape, from the shape's extreme points.
    static std::pair<btVector3, btVector3> ShapeBox(const btCollisionObject& o) {
        const auto& shape = static_cast<const btConvexShape&>(*o.getCollisionShape());
        // Bullet learns the pose of a collider without a body only when it needs it.
        const auto* e = static_cast<const engine::physics_detail::Entry*>(o.getUserPointer());
        const btTransform t = e->kind == engine::physics_detail::Kind::Static
                                  ? btTransform(engine::physics_detail::ToBt(e->rotation),
                                                engine::physics_detail::ToBt(e->position))
                                  : o.getWorldTransform();
        btVector3 lo, hi;
        for (int k = 0; k < 3; ++k) {
            btVector3 axis(0, 0, 0);
            axis[k] = 1;
            lo[k] = (t * shape.localGetSupportingVertex(-axis * t.getBasis()))[k];
            hi[k] = (t * shape.localGetSupportingVertex(axis * t.getBasis()))[k];
        }
        return {lo, hi};
    }
    static bool Holds(const btVector3& outerLo, const btVector3& outerHi, const btVector3& lo,
                      const btVector3& hi) {
        constexpr float kUlps = 1e-5f;  // rounding of the extreme points
        for (int k = 0; k < 3; ++k)
            if (lo[k] < outerLo[k] - kUlps || outerHi[k] + kUlps < hi[k]) return false;
        return true;
    }

    static void ExpectBulletsBooks(const std::string& when) {
        using engine::physics_detail::ToBt;
        SCOPED_TRACE(when);
        auto& world = engine::physics_detail::World::Instance().bullet();
        auto& bp = static_cast<btDbvtBroadphase&>(*world.getBroadphase());
        const btVector3 slack(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
        std::set<const btBroadphaseProxy*> proxies;
        std::vector<std::pair<btVector3, btVector3>> boxes;
        for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = world.getCollisionObjectArray()[i];
            auto [lo, hi] = ShapeBox(*o);
            lo -= slack;
            hi += slack;
            boxes.emplace_back(lo, hi);
            const btBroadphaseProxy* p = o->getBroadphaseHandle();
            proxies.insert(p);
            EXPECT_TRUE(Holds(p->m_aabbMin, p->m_aabbMax, lo, hi)) << "object " << i;
            const auto* body = btRigidBody::upcast(o);
            if (body && !body->isStaticOrKinematicObject()) continue;  // Bullet's own pass
            const auto* e = static_cast<const engine::physics_detail::Entry*>(o->getUserPointer());
            EXPECT_TRUE(Holds(ToBt(e->box.min), ToBt(e->box.max), lo, hi)) << "object " << i;
            EXPECT_TRUE(
                Holds(ToBt(e->fat.min), ToBt(e->fat.max), ToBt(e->box.min), ToBt(e->box.max)))
                << "object " << i;
            EXPECT_TRUE(Holds(p->m_aabbMin, p->m_aabbMax, ToBt(e->fat.min), ToBt(e->fat.max)))
                << "object " << i;
        }
        // No pair the shapes' boxes make is missing: solid pairs from Bullet's cache, pairs of
        // triggers from the world's own list (and never in Bullet's cache).
        using engine::physics_detail::Entry;
        using engine::physics_detail::World;
        auto entryOf = [&](int i) {
            return static_cast<const Entry*>(world.getCollisionObjectArray()[i]->getUserPointer());
        };
        btOverlappingPairCache& cache = *world.getPairCache();
        for (int i = 0; i < world.getNumCollisionObjects(); ++i)
            for (int j = i + 1; j < world.getNumCollisionObjects(); ++j) {
                btBroadphaseProxy* a = world.getCollisionObjectArray()[i]->getBroadphaseHandle();
                btBroadphaseProxy* b = world.getCollisionObjectArray()[j]->getBroadphaseHandle();
                const bool cached = cache.findPair(a, b) || cache.findPair(b, a);
                const Entry& ea = *entryOf(i);
                const Entry& eb = *entryOf(j);
                if (ea.trigger || eb.trigger) {
                    EXPECT_FALSE(cached) << "objects " << i << ", " << j;
                }
                if (!TestAabbAgainstAabb2(boxes[i].first, boxes[i].second, boxes[j].first,
                                          boxes[j].second))
                    continue;
                if (!World::MayPair(ea, eb)) continue;
                if (ea.trigger || eb.trigger) {
                    EXPECT_TRUE(World::Instance().HasTriggerPair(ea, eb))
                        << "objects " << i << " and " << j;
                } else {
                    EXPECT_TRUE(cached) << "objects " << i << " and " << j;
                }
            }
        std::size_t listed = 0;
        for (int stage = 0; stage <= btDbvtBroadphase::STAGECOUNT; ++stage) {
            const btDbvtProxy* before = nullptr;
            for (const btDbvtProxy* p = bp.m_stageRoots[stage]; p; p = p->links[1]) {
                EXPECT_EQ(p->stage, stage);
                EXPECT_EQ(p->links[0], before) << "a broken back link in list " << stage;
                before = p;
                ++listed;
            }
        }
        EXPECT_EQ(listed, static_cast<std::size_t>(world.getNumCollisionObjects()));
    }
};

TEST_F(BroadphaseBoxTest, PosedCollidersKeepBoxesAroundTheirShapesAndTheirPairs) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    auto* crate = Box("Crate", {3, 0.5f, 0});
    auto* zone = Sphere("Zone", {-3, 1, 0}, 1.0f, true);
    auto* arm = Sphere("Arm", {0, 1, 3}, 0.3f);
    arm->gameObject().AddComponent<engine::Rigidbody>()->isKinematic = true;
    // A post that never moves (in Bullet's tree of still objects): only the walker's own
    // search can find their pair.
    Box("Post", {5, 1, 0.5f}, {0.3f, 2, 0.3f});
    auto* ball = Sphere("Ball", {0, 2, 0});
    ball->gameObject().AddComponent<engine::Rigidbody>();
    // A walker with a swinging limb and a reach trigger (no bodies: moved by code), crossing
    // the others.
    engine::GameObject* walker = At("Walker", {-8, 1, 0.5f});
    auto* reach = walker->AddComponent<engine::CapsuleCollider>();
    reach->isTrigger = true;
    reach->height = 2.5f;
    reach->radius = 0.6f;
    engine::GameObject* limb = At("Limb", {0.4f, 0, 0}, &walker->transform());
    auto* limbShape = limb->AddComponent<engine::CapsuleCollider>();
    limbShape->height = 1.2f;
    limbShape->radius = 0.15f;
    for (int frame = 0; frame < 90; ++frame) {
        const float s = static_cast<float>(frame) * 0.05f;
        // Small steps (inside the broadphase margin) and, every 30 frames, a jump.
        arm->transform().SetPosition({std::sin(s), 1, 3 + (frame % 30 == 29 ? 5.0f : 0.0f)});
        arm->transform().SetRotation(engine::Quat::Euler({0, frame * 7.0f, 0}));
        if (frame < 40) zone->transform().SetPosition({-3 + s, 1, 0});
        walker->transform().SetPosition({-8 + frame * 0.18f, 1, 0.5f});
        limb->transform().SetLocalRotation(engine::Quat::Euler({std::sin(s * 4) * 60, 0, 30}));
        if (frame == 20) zone->radius = 1.5f;  // rebuilt while it moves
        if (frame == 50) crate->transform().SetPosition({3, 0.5f, 2});
        if (frame == 60) crate->size = {2, 1, 1};
        Frames(1,
               frame % 10 == 9 ? 3.0 / 60 : testsupport::kDt);  // some frames of several sub-steps
        ExpectBulletsBooks("frame " + std::to_string(frame));
    }
}

}  // namespace
