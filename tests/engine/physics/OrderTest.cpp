#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/PhysicsFixture.h"

namespace {

using engine::Physics;
using engine::Vec3;
using physicstest::ContactLog;
using physicstest::PhysicsTest;
using Names = std::vector<std::string>;

// Whatever order Bullet keeps its pairs and tree in, what happens at the same moment comes in
// the order the colliders joined the world.
class OrderTest : public PhysicsTest {};

TEST_F(OrderTest, SameStepEnterCallbacksComeInTheOrderTheCollidersJoined) {
    auto* zone = Box("Zone", {0, 0, 0}, {10, 2, 10}, true);
    auto* log = zone->gameObject().AddComponent<ContactLog>();
    std::vector<engine::SphereCollider*> crates;
    for (const char* name : {"A", "B", "C", "D", "E"})
        crates.push_back(Sphere(name, {20, 0, 0}, 0.2f));
    Frames(1);
    // B leaves and joins again: it is now the youngest, and the world's own list of colliders
    // is no longer in joining order.
    crates[1]->SetEnabled(false);
    crates[1]->SetEnabled(true);
    float x = 4;
    for (auto* c : crates) {
        c->transform().SetPosition({x, 0, 0});
        x -= 2;
    }
    Frames(1);
    EXPECT_EQ(log->calls, (Names{"TriggerEnter:A", "TriggerEnter:C", "TriggerEnter:D",
                                 "TriggerEnter:E", "TriggerEnter:B"}));
}

TEST_F(OrderTest, RayHitsAtTheSameDistanceGoToTheOlderCollider) {
    // Two boxes in the same place, made in either order: the ray meets both at one distance.
    for (const Names& made : {Names{"P", "Q"}, Names{"Q", "P"}}) {
        engine::Engine::Reset();
        SetUp();
        for (const auto& name : made) Box(name, {0, 0, 5});
        Frames(1);
        engine::RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
        EXPECT_EQ(hit.transform()->gameObject().name, made[0]);
    }
}

TEST_F(OrderTest, OverlapSphereListsInJoiningOrder) {
    // Spread out so that Bullet's tree does not hold them in joining order.
    const Vec3 spots[] = {{3, 0, -3}, {-3, 0, 3}, {0, 0, 0},  {3, 0, 3}, {-3, 0, -3},
                          {0, 0, 4},  {4, 0, 0},  {0, 0, -4}, {-4, 0, 0}};
    const Names joined = {"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"};
    for (std::size_t i = 0; i < joined.size(); ++i) Sphere(joined[i], spots[i], 0.5f);
    Frames(1);
    Names found;
    for (engine::Collider* c : Physics::OverlapSphere({0, 0, 0}, 6))
        found.push_back(c->gameObject().name);
    EXPECT_EQ(found, joined);
}

}  // namespace
