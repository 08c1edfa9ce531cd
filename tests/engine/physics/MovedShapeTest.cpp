#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/PhysicsFixture.h"

namespace {

using engine::Physics;
using engine::RaycastHit;
using engine::Vec3;
using physicstest::PhysicsTest;

// A moved collider whose shape did not change keeps the shape worked out before: only its
// place is new. Each case changes one thing after a first step and checks, by rays along X and
// along Y, where the shape's surface is after the next step. The part is a capsule (radius
// 0.25, height 1, along Y) with its centre 1 along X, on a child of a moved parent.
TEST_F(PhysicsTest, MovedColliderIsWhereItsTransformAndFieldsPutIt) {
    struct Case {
        const char* what;
        std::function<void(engine::Transform& parent, engine::CapsuleCollider& part)> change;
        float left;  // x of the surface met from -X (at y = 0, z = 0)
        float top;   // y of the top of the shape (met from +Y at its centre's x)
        float x;     // the centre's x
    };
    const Case cases[] = {
        {"nothing changes", [](auto&, auto&) {}, 0.75f, 0.5f, 1.0f},
        {"the parent moves",
         [](auto& p, auto&) {
             p.SetLocalPosition({2, 0, 0});
         },
         2.75f, 0.5f, 3.0f},
        {"the parent turns half round about Y",
         [](auto& p, auto&) {
             p.SetLocalEulerAngles({0, 180, 0});
         },
         -1.25f, 0.5f, -1.0f},
        // The radius goes by the larger of the X and Z scales, which stays 1: the same shape,
        // its scaled centre nearer.
        {"the parent is squeezed along X",
         [](auto& p, auto&) {
             p.SetLocalScale({0.5f, 1, 1});
         },
         0.25f, 0.5f, 0.5f},
        {"the parent is stretched along Y",
         [](auto& p, auto&) {
             p.SetLocalScale({1, 2, 1});
         },
         0.75f, 1.0f, 1.0f},
        {"the centre moves",
         [](auto&, auto& c) {
             c.center = {2, 0, 0};
         },
         1.75f, 0.5f, 2.0f},
        {"the radius grows", [](auto&, auto& c) { c.radius = 0.4f; }, 0.6f, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Reset();
        engine::GameObject* body = At("Body", {0, 0, 0});
        engine::GameObject* part = At("Part", {0, 0, 0}, &body->transform());
        auto* cap = part->AddComponent<engine::CapsuleCollider>();
        cap->radius = 0.25f;
        cap->height = 1.0f;
        cap->center = {1, 0, 0};
        Frames(2);
        c.change(body->transform(), *cap);
        Frames(1);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit));
        EXPECT_NEAR(hit.point.x, c.left, 1e-4f);
        ASSERT_TRUE(Physics::Raycast({c.x, 10, 0}, {0, -1, 0}, hit));
        EXPECT_NEAR(hit.point.y, c.top, 1e-4f);
    }
}

}  // namespace
