/*
 * Checks ray casts and sphere overlaps against distances worked out by hand for boxes, spheres and
 * capsules. Queries see the poses and sizes of the last step or sync, so a test that moves or
 * resizes a collider already in the world runs Frames or SyncTransforms before it expects the new
 * place. Layers, the trigger setting and switching a collider off or on count at once, with no
 * step between. The tests that loop over shapes or ways of switching off call Engine::Reset for
 * each row, so nothing from one row can answer for the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "engine/physics/PhysicsFixture.h"
#include "engine/scene/Layers.h"

namespace {

using engine::Physics;
using engine::RaycastHit;
using engine::Vec3;
using physicstest::PhysicsTest;

// The three unit boxes have their near faces at z = 4.5, 9.5 and 14.5; the distances expected
// below come from these.
class RayTest : public PhysicsTest {
  protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        enemy = engine::Layers::NameToLayer("Enemy");
        // Along +Z: a wall on Default, then a head and a body on "Enemy".
        wall = Box("Wall", {0, 0, 5});
        head = Box("Head", {0, 0, 10});
        // The layer is written after the box has joined the scene, and the tests cast with no step
        // between, so the mask has to be checked against the layer as it stands now.
        head->gameObject().layer = enemy;
        head->gameObject().tag = "EnemyPart";
        body = Box("Body", {0, 0, 15});
        body->gameObject().layer = enemy;
        body->gameObject().tag = "Enemy";
    }
    int enemy = 0;
    engine::BoxCollider* wall = nullptr;
    engine::BoxCollider* head = nullptr;
    engine::BoxCollider* body = nullptr;
};

TEST_F(RayTest, FirstHitByDistanceWithinMask) {
    struct Case {
        const char* what;
        Vec3 origin;
        engine::LayerMask mask;
        float maxDistance;
        const char* expected;  // object name, or nullptr for no hit
        const char* tag;
    };
    engine::LayerMask enemyMask = engine::Layers::GetMask({"Enemy"});
    // The limits are close on purpose: Head's face is at 9.5, so a ray of length 9 stops short of
    // it. From z = 12 the ray starts past Head's far face at 10.5 and meets Body. At x = 3 it
    // passes the boxes, which reach only to x = 0.5.
    const Case cases[] = {
        {"every layer: the wall is first", {0, 0, 0}, engine::kAllLayers, 100, "Wall", "Untagged"},
        {"enemy layer: the wall is skipped", {0, 0, 0}, enemyMask, 100, "Head", "EnemyPart"},
        {"from between the two", {0, 0, 12}, enemyMask, 100, "Body", "Enemy"},
        {"too short to reach", {0, 0, 0}, enemyMask, 9, nullptr, nullptr},
        {"no layer", {0, 0, 0}, 0, 100, nullptr, nullptr},
        {"beside everything", {3, 0, 0}, engine::kAllLayers, 100, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        bool found = Physics::Raycast(c.origin, {0, 0, 1}, hit, c.maxDistance, c.mask);
        // This must be an ASSERT: if a hit were reported wrongly, the lines below would compare
        // against null names, and if one were missed they would read an unset collider.
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.collider->gameObject().name, c.expected);
        EXPECT_EQ(hit.collider->gameObject().tag, c.tag);
    }
}

TEST_F(RayTest, ReportsPointDistanceAndNormalOfTheNearFace) {
    RaycastHit hit;
    // The direction has length 2, yet the distance must come back in world units: 10 - 0.5 = 9.5,
    // not 4.75. The mask lets the ray through the wall at 4.5.
    ASSERT_TRUE(Physics::Raycast({0.2f, 0.1f, 0}, {0, 0, 2}, hit, Physics::kInfinity,
                                 engine::Layers::GetMask({"Enemy"})));
    EXPECT_EQ(hit.collider, head);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 0.2f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.transform(), &head->transform());
}

TEST_F(RayTest, TriggersCountAsTheGlobalSettingSays) {
    // Centre 3 less radius 1 puts the zone's surface at 2, in front of the wall's face at 4.5, so
    // the name of the hit tells whether triggers counted.
    Sphere("Zone", {0, 0, 3}, 1.0f, /*trigger=*/true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Zone");
    EXPECT_NEAR(hit.distance, 2.0f, 1e-3f);

    // The setting is read when a query is made, so the same ray now passes through the zone
    // without a step.
    Physics::queriesHitTriggers = false;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Wall");
    // A query may still ask for triggers explicitly.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, engine::kAllLayers,
                                 engine::QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider->gameObject().name, "Zone");
}

TEST_F(RayTest, FindsRotatedAndScaledShapesWhereTheyAre) {
    // A thin plank turned 90° about Y lies across the ray only once rotated.
    auto* plank = Box("Plank", {0, 0, 2}, {4, 1, 0.2f});
    plank->transform().SetLocalScale({1, 1, 1});
    RaycastHit hit;
    // Unrotated, the plank is 0.2 thick along Z, so its near face is at 2 - 0.1 = 1.9.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, plank);
    EXPECT_NEAR(hit.distance, 1.9f, 1e-3f);

    // The turn lays the 4-unit side along Z, from 2 - 2 = 0 to 2 + 2 = 4. The scale is in the
    // plank's own axes and Y is the axis of the turn, so the height becomes 3 and reaches y = 1.5.
    plank->transform().SetLocalEulerAngles({0, 90, 0});
    plank->transform().SetLocalScale({1, 3, 1});
    // Without this step the query would still meet the plank in its old pose.
    Frames(1);
    ASSERT_TRUE(Physics::Raycast({0, 0, -1}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, plank);
    EXPECT_NEAR(hit.distance, 1.0f, 1e-3f) << "the plank now reaches from z=0 to z=4";
    // At y = 1.4 the ray is under the scaled top at 1.5 but well over the unscaled one at 0.5, and
    // over the wall too, so only the scaled plank can answer.
    ASSERT_TRUE(Physics::Raycast({0, 1.4f, -1}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, plank) << "scaled to 3 units high";
}

// Exact distances on each shape, and a ray starting inside a collider passing out of it.
TEST_F(PhysicsTest, RayMeetsEachShapeAtItsSurface) {
    struct Case {
        const char* what;
        int shape;  // 0 capsule (r 0.5, h 3, Y), 1 sphere (r 1), 2 box (2×2×2)
        Vec3 origin, direction;
        bool hits;
        float distance;
        Vec3 normal;
    };
    // The capsule's height includes its caps: its top is at y = 1.5 and the cap centres are at y =
    // 1 and -1. A ray at y = 1.3 is 0.3 above the upper centre, so it meets the cap at x =
    // -sqrt(0.25 - 0.09) = -0.4, which is 4.6 from x = -5, with normal (-0.4, 0.3) / 0.5 = (-0.8,
    // 0.6). The diagonal runs from (-3, -3) to (-1, -1), a length of 2 × 1.4142.
    const Case cases[] = {
        {"capsule side", 0, {-5, 0.3f, 0}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
        {"capsule top cap", 0, {0, 10, 0}, {0, -1, 0}, true, 8.5f, {0, 1, 0}},
        {"capsule cap edge from the side",
         0,
         {-5, 1.3f, 0},
         {1, 0, 0},
         true,
         4.6f,
         {-0.8f, 0.6f, 0}},
        {"capsule missed above", 0, {-5, 2.1f, 0}, {1, 0, 0}, false, 0, {}},
        {"sphere", 1, {0, 0, -4}, {0, 0, 1}, true, 3.0f, {0, 0, -1}},
        {"sphere behind the origin", 1, {0, 0, 4}, {0, 0, 1}, false, 0, {}},
        {"box from below", 2, {0.5f, -6, 0.5f}, {0, 1, 0}, true, 5.0f, {0, -1, 0}},
        {"diagonal onto a box edge", 2, {-3, -3, 0}, {1, 1, 0}, true, 2.8284271f, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Reset();
        auto* go = At("Target", {});
        if (c.shape == 0) {
            auto* cap = go->AddComponent<engine::CapsuleCollider>();
            cap->radius = 0.5f;
            cap->height = 3.0f;
        } else if (c.shape == 1) {
            go->AddComponent<engine::SphereCollider>()->radius = 1.0f;
        } else {
            go->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
        }
        Physics::SyncTransforms();  // sizes set after the collider joined the world
        RaycastHit hit;
        ASSERT_EQ(Physics::Raycast(c.origin, c.direction, hit), c.hits);
        if (!c.hits) continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        // The direction is normalised first because the diagonal row's has length 1.414; scaled by
        // the distance as it stands, the point would land too far along.
        Vec3 expectedPoint = c.origin + c.direction.Normalized() * c.distance;
        EXPECT_NEAR(engine::Distance(hit.point, expectedPoint), 0.0f, 1e-4f);
        // Only the diagonal row has both shape 2 and a normal x of -1. The capsule side also has
        // -1 but is shape 0, so its normal is still checked.
        if (c.normal.x != -1 || c.shape != 2) {  // a box edge may answer either face
            EXPECT_NEAR(engine::Distance(hit.normal, c.normal), 0.0f, 1e-3f);
        }
    }
}

// The ray leaves the sphere at z = 2, before the box's face at 4.5, so a query that counted the
// way out would name "Around".
TEST_F(PhysicsTest, RayStartingInsideAColliderIgnoresIt) {
    Sphere("Around", {0, 0, 0}, 2.0f);
    Box("Ahead", {0, 0, 5});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Ahead");
}

class OverlapTest : public PhysicsTest {
  protected:
    // Looks for this one collider by address, so others in the result do not matter. Triggers are
    // left to the global setting.
    static bool Finds(engine::Collider* c, Vec3 center, float radius,
                      engine::LayerMask mask = engine::kAllLayers) {
        auto found = Physics::OverlapSphere(center, radius, mask);
        return std::find(found.begin(), found.end(), c) != found.end();
    }
};

TEST_F(OverlapTest, UsesTrueShapeDistance) {
    // Except for the last, rows come in pairs that put the nearest surface 0.1 inside and 0.1
    // outside the blast: a capsule side at 5.4 - 0.5 = 4.9, then at 5.6 - 0.5 = 5.1. The box rows
    // move the centre out so that the corner facing the origin is at that distance along the
    // diagonal. At 5.1 each of its coordinates is about 2.94, so a test of bounding boxes alone
    // would wrongly find it.
    struct Case {
        const char* what;
        int shape;  // 0 capsule, 1 box, 2 sphere
        Vec3 position;
        Vec3 euler;
        Vec3 scale;
        bool found;
    };
    // Capsule radius 0.5, height 3 (Y); box 2×2×2; sphere radius 1. Blast at the origin, radius 5.
    const Case cases[] = {
        {"capsule side at 4.9", 0, {5.4f, 0, 0}, {}, {1, 1, 1}, true},
        {"capsule side at 5.1", 0, {5.6f, 0, 0}, {}, {1, 1, 1}, false},
        {"capsule cap at 4.9", 0, {0, 6.4f, 0}, {}, {1, 1, 1}, true},
        {"capsule cap at 5.1", 0, {0, 6.6f, 0}, {}, {1, 1, 1}, false},
        {"capsule lying along X, cap at 4.9", 0, {6.4f, 0, 0}, {0, 0, 90}, {1, 1, 1}, true},
        {"capsule lying along X, cap at 5.1", 0, {6.6f, 0, 0}, {0, 0, 90}, {1, 1, 1}, false},
        {"capsule scaled twice, side at 4.9", 0, {5.9f, 0, 0}, {}, {2, 2, 2}, true},
        {"capsule scaled twice, side at 5.1", 0, {6.1f, 0, 0}, {}, {2, 2, 2}, false},
        {"box corner at 4.9",
         1,
         Vec3{1, 1, 1} + Vec3{1, 1, 1} * (4.9f / 1.7320508f),
         {},
         {1, 1, 1},
         true},
        {"box corner at 5.1",
         1,
         Vec3{1, 1, 1} + Vec3{1, 1, 1} * (5.1f / 1.7320508f),
         {},
         {1, 1, 1},
         false},
        {"sphere at 4.9", 2, {0, 0, 5.9f}, {}, {1, 1, 1}, true},
        {"sphere at 5.1", 2, {0, 0, 6.1f}, {}, {1, 1, 1}, false},
        {"blast centre inside the box", 1, {0.5f, 0, 0}, {}, {1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Reset();
        // The object is built outside the scene and added last, so pose, scale and sizes are in
        // place when it joins and the query before any step must already be right.
        auto go = engine::GameObject::Create("Target");
        go->transform().SetLocalPosition(c.position);
        go->transform().SetLocalEulerAngles(c.euler);
        go->transform().SetLocalScale(c.scale);
        engine::Collider* col = nullptr;
        if (c.shape == 0) {
            auto* cap = go->AddComponent<engine::CapsuleCollider>();
            cap->radius = 0.5f;
            cap->height = 3.0f;
            col = cap;
        } else if (c.shape == 1) {
            go->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
            col = go->GetComponent<engine::Collider>();
        } else {
            go->AddComponent<engine::SphereCollider>()->radius = 1.0f;
            col = go->GetComponent<engine::Collider>();
        }
        engine::SceneManager::Instance().AddRoot(go);
        EXPECT_EQ(Finds(col, {0, 0, 0}, 5.0f), c.found) << "before any step";
        // The step goes over the collider's pose again; asking a second time shows that it leaves
        // the shape the same.
        Frames(1);
        EXPECT_EQ(Finds(col, {0, 0, 0}, 5.0f), c.found) << "after a step";
    }
}

TEST_F(OverlapTest, CapsuleGrownAtRunTimeIsFoundFromTheNextStep) {
    auto* go = At("Boss", {6, 0, 0});
    auto* cap = go->AddComponent<engine::CapsuleCollider>();
    cap->radius = 0.5f;
    // The near side is at 6 - 0.5 = 5.5, out of reach of the radius 5.
    EXPECT_FALSE(Finds(cap, {0, 0, 0}, 5.0f));
    cap->radius = 1.2f;
    // Growth and shift together bring the near side to 6 - 0.1 - 1.2 = 4.7, the distance checked
    // at the end.
    cap->center = {-0.1f, 0, 0};
    Frames(1);
    EXPECT_TRUE(Finds(cap, {0, 0, 0}, 5.0f));
    EXPECT_NEAR(cap->DistanceTo({0, 0, 0}), 4.7f, 1e-4f);
}

TEST_F(OverlapTest, FiltersByLayerAndTriggerSetting) {
    int enemy = engine::Layers::NameToLayer("Enemy");
    auto* solid = Sphere("Solid", {1, 0, 0});
    auto* zone = Sphere("Zone", {-1, 0, 0}, 0.5f, true);
    solid->gameObject().layer = enemy;
    zone->gameObject().layer = enemy;
    auto* other = Sphere("Other", {0, 1, 0});
    auto mask = engine::Layers::GetMask({"Enemy"});
    // Each of the three spheres is within 2 of the origin, so only the layer or the trigger
    // setting can keep one out.
    EXPECT_TRUE(Finds(solid, {}, 2, mask));
    EXPECT_TRUE(Finds(zone, {}, 2, mask));
    EXPECT_FALSE(Finds(other, {}, 2, mask));
    // The same sphere without the mask is found, which shows that it was the layer that hid it
    // above.
    EXPECT_TRUE(Finds(other, {}, 2));
    Physics::queriesHitTriggers = false;
    EXPECT_FALSE(Finds(zone, {}, 2, mask));
    EXPECT_TRUE(Finds(solid, {}, 2, mask));
}

// Whatever switches a collider off, neither query finds it; switching it back on restores it.
TEST_F(OverlapTest, DisabledCollidersAndInactiveObjectsAreNeverFound) {
    // Each row's "on" undoes its own "off". The parent is passed as well because the last row acts
    // on it and never touches the collider or its object.
    struct Case {
        const char* what;
        void (*off)(engine::Collider&, engine::GameObject& parent);
        void (*on)(engine::Collider&, engine::GameObject& parent);
    };
    const Case cases[] = {
        {"collider disabled", [](engine::Collider& c, engine::GameObject&) { c.SetEnabled(false); },
         [](engine::Collider& c, engine::GameObject&) { c.SetEnabled(true); }},
        {"object inactive",
         [](engine::Collider& c, engine::GameObject&) { c.gameObject().SetActive(false); },
         [](engine::Collider& c, engine::GameObject&) { c.gameObject().SetActive(true); }},
        {"parent inactive", [](engine::Collider&, engine::GameObject& p) { p.SetActive(false); },
         [](engine::Collider&, engine::GameObject& p) { p.SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Reset();
        auto* parent = At("Parent", {0, 0, 3});
        auto* child = At("Child", {}, &parent->transform());
        auto* col = child->AddComponent<engine::SphereCollider>();
        // Both queries must find the collider first, or the misses below would prove nothing.
        ASSERT_TRUE(Finds(col, {0, 0, 3}, 0.1f));
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));

        // Switching off has to count at once, before any step.
        c.off(*col, *parent);
        EXPECT_FALSE(Finds(col, {0, 0, 3}, 0.1f));
        EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
        // Steps refresh the colliders in the world; they must not bring back one that is switched
        // off.
        Frames(2);
        EXPECT_FALSE(Finds(col, {0, 0, 3}, 0.1f));
        EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));

        // No step follows here either: the collider is back in the world as soon as it is switched
        // on.
        c.on(*col, *parent);
        EXPECT_TRUE(Finds(col, {0, 0, 3}, 0.1f));
        EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    }
}

TEST_F(OverlapTest, DestroyedAndResetCollidersLeaveTheWorld) {
    auto* a = Sphere("A", {0, 0, 3});
    Sphere("B", {0, 0, 6});
    EXPECT_EQ(Physics::ColliderCount(), 2u);
    // The count is read only after a frame has run, by which time the object is gone; the pointer
    // to its collider must not be used from here on.
    engine::Destroy(&a->gameObject());
    Frames(1);
    EXPECT_EQ(Physics::ColliderCount(), 1u);
    RaycastHit hit;
    // A stood nearer on the same line, so a hit on B shows that A no longer blocks the ray.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "B");
    engine::Engine::Reset();
    EXPECT_EQ(Physics::ColliderCount(), 0u);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(OverlapTest, CollidersWithoutBodyFollowTheirTransformEachStep) {
    auto* parent = At("Carrier", {0, 0, 0});
    auto* child = At("Part", {0, 0, 3}, &parent->transform());
    auto* col = child->AddComponent<engine::SphereCollider>();
    // Moving the parent carries the child to {10, 0, 3}, but the world still holds the old pose
    // until the next step.
    parent->transform().SetPosition({10, 0, 0});
    EXPECT_TRUE(Finds(col, {0, 0, 3}, 0.1f)) << "queries see the last step's poses";
    Frames(1);
    EXPECT_FALSE(Finds(col, {0, 0, 3}, 0.1f));
    EXPECT_TRUE(Finds(col, {10, 0, 3}, 0.1f));
    parent->transform().SetPosition({20, 0, 0});
    // The sync alone brings the new pose into the world, with no frame run.
    Physics::SyncTransforms();
    EXPECT_TRUE(Finds(col, {20, 0, 3}, 0.1f));
}

}  // namespace
