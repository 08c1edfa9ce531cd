#include <gtest/gtest.h>

#include "support/VecAsserts.h"

#include "support/EngineFixture.h"

using engine::Quat;
using engine::Vec3;

namespace {

using testsupport::ExpectNear;

class TransformTest : public testsupport::EngineTest {};

TEST_F(TransformTest, ChildWorldPlacementFollowsTheParent) {
    auto* parent = Spawn("Parent");
    auto* child = Spawn("Child");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    child->transform().SetParent(&parent->transform(), false);
    child->transform().SetLocalPosition({0, 0, 1});
    // Local forward of a yaw-90 parent is +X, scaled by 2.
    ExpectNear(child->transform().position(), {12, 0, 0});
    ExpectNear(child->transform().forward(), {1, 0, 0});
    child->transform().SetPosition({10, 5, 0});
    ExpectNear(child->transform().localPosition(), {0, 2.5f, 0});
}

// Services that take the whole placement at once must see exactly what the accessors give.
TEST_F(TransformTest, WorldPlacementIsExactlyThePositionRotationAndScale) {
    engine::Transform* t = nullptr;
    for (int i = 0; i < 4; ++i) {
        auto* go = Spawn("Link");
        go->transform().SetLocalPosition({1.5f * i, 0.25f, -0.75f});
        go->transform().SetLocalEulerAngles({10.0f * i, 33.0f, -7.0f * i});
        go->transform().SetLocalScale({1 + 0.5f * i, 0.8f, 1.25f});
        if (t) go->transform().SetParent(t, false);
        t = &go->transform();
    }
    const engine::Transform::Placement p = t->WorldPlacement();
    const Vec3 position = t->position(), scale = t->lossyScale();
    const Quat rotation = t->rotation();
    EXPECT_EQ(p.position.x, position.x);
    EXPECT_EQ(p.position.y, position.y);
    EXPECT_EQ(p.position.z, position.z);
    EXPECT_EQ(p.rotation.x, rotation.x);
    EXPECT_EQ(p.rotation.y, rotation.y);
    EXPECT_EQ(p.rotation.z, rotation.z);
    EXPECT_EQ(p.rotation.w, rotation.w);
    EXPECT_EQ(p.scale.x, scale.x);
    EXPECT_EQ(p.scale.y, scale.y);
    EXPECT_EQ(p.scale.z, scale.z);
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOnlyWhenAsked) {
    auto* parent = Spawn("Parent");
    parent->transform().SetPosition({5, 0, 0});
    parent->transform().SetEulerAngles({0, 180, 0});
    auto* a = Spawn("A");
    auto* b = Spawn("B");
    a->transform().SetPosition({1, 2, 3});
    b->transform().SetPosition({1, 2, 3});
    a->transform().SetParent(&parent->transform(), true);
    b->transform().SetParent(&parent->transform(), false);
    ExpectNear(a->transform().position(), {1, 2, 3});
    ExpectNear(b->transform().localPosition(), {1, 2, 3});
    ExpectNear(b->transform().position(), {4, 2, -3});
    EXPECT_EQ(parent->transform().childCount(), 2u);
    EXPECT_EQ(engine::SceneManager::Instance().Roots().size(), 1u);
}

TEST_F(TransformTest, LookAtTurnsForwardToTheTarget) {
    auto* o = Spawn();
    o->transform().SetPosition({1, 0, 1});
    o->transform().LookAt({1, 0, -5});
    ExpectNear(o->transform().forward(), {0, 0, -1});
    EXPECT_NEAR(o->transform().eulerAngles().y, 180.0f, 1e-3f);
}

TEST_F(TransformTest, FindWalksPathsOfNames) {
    auto* root = Spawn("Root");
    auto* body = Spawn("Body");
    auto* head = Spawn("Head");
    body->transform().SetParent(&root->transform());
    head->transform().SetParent(&body->transform());
    EXPECT_EQ(root->Find("Body/Head"), head);
    EXPECT_EQ(head->Find(".."), body);
    EXPECT_EQ(head->Find("../../Body"), body);
    EXPECT_EQ(root->Find("Body/Nope"), nullptr);
    EXPECT_EQ(engine::SceneManager::Instance().Find("Root/Body/Head"), head);
}

}  // namespace
