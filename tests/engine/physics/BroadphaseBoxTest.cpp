#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/physics/PhysicsFixture.h"
#include "engine/physics/detail/World.h"

namespace {

using engine::Vec3;
using physicstest::PhysicsTest;

// The world skips Bullet's own box pass for colliders it boxed itself: after every step each
// object's broadphase box must still be the one Bullet would have worked out, and Bullet's
// lists of what was touched must still hold every proxy once.
class BroadphaseBoxTest : public PhysicsTest {
  protected:
    static void ExpectBulletsBooks(const std::string& when) {
        SCOPED_TRACE(when);
        auto& world = engine::physics_detail::World::Instance().bullet();
        auto& bp = static_cast<btDbvtBroadphase&>(*world.getBroadphase());
        const btVector3 slack(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
        std::set<const btBroadphaseProxy*> proxies;
        for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = world.getCollisionObjectArray()[i];
            const auto* body = btRigidBody::upcast(o);
            if (body && !body->isStaticOrKinematicObject()) continue;  // Bullet's own pass
            btVector3 lo, hi;
            o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
            lo -= slack;
            hi += slack;
            const btBroadphaseProxy* p = o->getBroadphaseHandle();
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(p->m_aabbMin[k], lo[k]) << "object " << i << " axis " << k;
                EXPECT_EQ(p->m_aabbMax[k], hi[k]) << "object " << i << " axis " << k;
            }
            proxies.insert(p);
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

TEST_F(BroadphaseBoxTest, PosedCollidersKeepTheBoxesBulletWouldGiveThem) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    auto* crate = Box("Crate", {3, 0.5f, 0});
    auto* zone = Sphere("Zone", {-3, 1, 0}, 1.0f, true);
    auto* arm = Sphere("Arm", {0, 1, 3}, 0.3f);
    arm->gameObject().AddComponent<engine::Rigidbody>()->isKinematic = true;
    auto* ball = Sphere("Ball", {0, 2, 0});
    ball->gameObject().AddComponent<engine::Rigidbody>();
    for (int frame = 0; frame < 90; ++frame) {
        const float s = static_cast<float>(frame) * 0.05f;
        // Small steps (inside the broadphase margin) and, every 30 frames, a jump.
        arm->transform().SetPosition({std::sin(s), 1, 3 + (frame % 30 == 29 ? 5.0f : 0.0f)});
        arm->transform().SetRotation(engine::Quat::Euler({0, frame * 7.0f, 0}));
        if (frame < 40) zone->transform().SetPosition({-3 + s, 1, 0});
        if (frame == 20) zone->radius = 1.5f;  // rebuilt while it moves
        if (frame == 50) crate->transform().SetPosition({3, 0.5f, 2});
        if (frame == 60) crate->size = {2, 1, 1};
        Frames(1,
               frame % 10 == 9 ? 3.0 / 60 : testsupport::kDt);  // some frames of several sub-steps
        ExpectBulletsBooks("frame " + std::to_string(frame));
    }
}

}  // namespace
