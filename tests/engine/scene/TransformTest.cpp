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
