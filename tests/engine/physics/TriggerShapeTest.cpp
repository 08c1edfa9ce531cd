/*
 * Checks that a trigger reports entering and leaving exactly when the shapes themselves touch, not
 * when they are merely near. The first test builds one pair per case, mostly a little inside or
 * outside of touching, and compares the log of a listener on the trigger with the expected events.
 * The second moves one of two spheres in small steps through the point of contact and back,
 * checking the log after each step. The trigger is named Zone and the other object Other, because
 * the expected event strings contain that second name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/PhysicsFixture.h"

namespace {

using engine::Vec3;
using physicstest::ContactLog;
using physicstest::PhysicsTest;

// A trigger is entered exactly when its shape touches the other one: each pair of shapes just
// inside and just outside reach.
class TriggerShapeTest : public PhysicsTest {
  protected:
    // The height includes both caps, so radius 0.5 with height 2 leaves a straight part from -0.5
    // to 0.5 along the axis. Direction 0, 1 or 2 picks x, y or z. The object joins the scene only
    // after its collider is set up.
    static engine::CapsuleCollider* Capsule(const std::string& name, Vec3 pos, float radius,
                                            float height, int direction, bool trigger = false) {
        auto go = engine::GameObject::Create(name);
        go->transform().SetLocalPosition(pos);
        auto* c = go->AddComponent<engine::CapsuleCollider>();
        c->radius = radius;
        c->height = height;
        c->direction = direction;
        c->isTrigger = trigger;
        engine::SceneManager::Instance().AddRoot(go);
        return c;
    }
    static void Turn(engine::Collider& c, Vec3 euler) { c.transform().SetEulerAngles(euler); }
    // Two 2-unit cubes `gap` apart, centre to centre: an edge of the trigger faces an edge of
    // the other across it, and the edges meet at a gap of 2·sqrt(2) = 2.83.
    static engine::Collider* EdgeAcrossEdge(float gap) {
        using engine::Quat;
        // Tilts the whole arrangement off the world axes. Before this turn, Other is rotated about
        // y so that an upright edge faces the zone, and the zone about x so that a level edge
        // faces Other. Each edge lies sqrt(2) from its cube's centre.
        const Quat turn = Quat::AngleAxis(45, {0, 1, 0});
        const Vec3 line = turn * Vec3{0, 0, 1};
        auto* other = Box("Other", line * gap, {2, 2, 2});
        other->transform().SetRotation(turn * Quat::AngleAxis(45, {0, 1, 0}));
        auto* box = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
        box->transform().SetRotation(turn * Quat::AngleAxis(45, {1, 0, 0}));
        return box;
    }
};

TEST_F(TriggerShapeTest, EnteredExactlyWhenTheShapesTouch) {
    struct Case {
        const char* what;
        // Builds the trigger (named "Zone") and the other collider.
        std::function<engine::Collider*()> build;
        bool touching;
    };
    auto sphere = [](Vec3 at, float r = 0.5f) { return Sphere("Other", at, r); };
    const Case cases[] = {
        {"spheres 0.01 apart",
         [&] {
             sphere({1.01f, 0, 0});
             return Sphere("Zone", {0, 0, 0}, 0.5f, true);
         },
         false},
        {"spheres 0.01 deep",
         [&] {
             sphere({0.99f, 0, 0});
             return Sphere("Zone", {0, 0, 0}, 0.5f, true);
         },
         true},
        {"sphere beside a capsule's side",
         [&] {
             // The height of 0.3 is within the straight part, so only the sideways distance
             // counts: 0.99 against radii adding up to 1.
             sphere({0.99f, 0.3f, 0});
             return Capsule("Zone", {0, 0, 0}, 0.5f, 2, 1, true);
         },
         true},
        {"sphere past a capsule's cap",
         [&] {
             // The capsule's cap ends at y = 1 and the sphere's lowest point is 1.05. At 1.45 in
             // the next case it is 0.95, inside the cap.
             sphere({0, 1.55f, 0});
             return Capsule("Zone", {0, 0, 0}, 0.5f, 2, 1, true);
         },
         false},
        {"sphere into a capsule's cap",
         [&] {
             sphere({0, 1.45f, 0});
             return Capsule("Zone", {0, 0, 0}, 0.5f, 2, 1, true);
         },
         true},
        {"crossed capsules 0.01 apart",
         [&] {
             Capsule("Other", {0, 0.51f, 0}, 0.25f, 2, 2);
             return Capsule("Zone", {0, 0, 0}, 0.25f, 2, 0, true);
         },
         false},
        {"crossed capsules 0.01 deep",
         [&] {
             Capsule("Other", {0, 0.49f, 0}, 0.25f, 2, 2);
             return Capsule("Zone", {0, 0, 0}, 0.25f, 2, 0, true);
         },
         true},
        {"sphere off a box corner",
         [&] {
             // The centre is 0.3 beyond the corner on each axis, 0.3 * sqrt(3) = 0.52 away and
             // more than the radius 0.5. At 1.25 the distance is 0.43, so the sphere touches.
             sphere({1.3f, 1.3f, 1.3f});
             return Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
         },
         false},
        {"sphere on a box corner",
         [&] {
             sphere({1.25f, 1.25f, 1.25f});
             return Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
         },
         true},
        {"small sphere just above the middle of a thin board",
         [&] {
             // The board's top is at 0.05 and the sphere's lowest point at 0.06. The nearest point
             // is in the middle of a wide face, far from the board's corners.
             sphere({0, 0.16f, 0}, 0.1f);
             return Box("Zone", {0, 0, 0}, {4, 0.1f, 4}, true);
         },
         false},
        {"sphere just clear of the middle of a long capsule's side",
         [&] {
             sphere({0.61f, 0, 0}, 0.1f);
             return Capsule("Zone", {0, 0, 0}, 0.5f, 6, 1, true);
         },
         false},
        {"sphere deep inside a box",
         [&] {
             // The sphere is far from every face, so touching has to include lying wholly inside
             // the volume.
             sphere({0.2f, 0, 0}, 0.1f);
             return Box("Zone", {0, 0, 0}, {8, 8, 8}, true);
         },
         true},
        {"capsule through a small box, both ends outside",
         [&] {
             // The axis runs from -2.9 to 2.9 while the box ends at 0.5, so testing just the
             // capsule's ends would miss the overlap.
             Capsule("Other", {0, 0, 0}, 0.1f, 6, 0);
             return Box("Zone", {0, 0, 0}, {1, 1, 1}, true);
         },
         true},
        {"capsule along a box face, just clear",
         [&] {
             Capsule("Other", {0, 1.35f, 0}, 0.3f, 6, 0);
             return Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
         },
         false},
        {"capsule beside the edge of a turned box",
         [&] {
             // Turned by 45 degrees, the box reaches sqrt(2) = 1.414 along x. The capsule's side
             // is at 1.85 - 0.5 = 1.35, so they overlap; at 1.95 it is at 1.45 and clear.
             Capsule("Other", {1.85f, 0, 0}, 0.5f, 3, 1);
             auto* box = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
             Turn(*box, {0, 45, 0});
             return box;
         },
         true},
        {"capsule clear of the edge of a turned box",
         [&] {
             Capsule("Other", {1.95f, 0, 0}, 0.5f, 3, 1);
             auto* box = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
             Turn(*box, {0, 45, 0});
             return box;
         },
         false},
        {"box on the edge of a turned box",
         [&] {
             // The turned box's edge reaches back to 2.36 - 1.414 = 0.946, past the zone's face at
             // 1. At 2.46 it stops at 1.046, just short of it.
             auto* other = Box("Other", {2.36f, 0, 0}, {2, 2, 2});
             Turn(*other, {0, 45, 0});
             return Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
         },
         true},
        {"box clear of the edge of a turned box",
         [&] {
             auto* other = Box("Other", {2.46f, 0, 0}, {2, 2, 2});
             Turn(*other, {0, 45, 0});
             return Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
         },
         false},
        // Edges crossed at right angles, the pair turned off the world axes: only the cross
        // product of the edges separates the boxes.
        {"boxes edge across edge, apart", [&] { return EdgeAcrossEdge(2.9f); }, false},
        {"boxes edge across edge, crossing", [&] { return EdgeAcrossEdge(2.7f); }, true},
        {"sphere against a box grown by its scale",
         [&] {
             // The sphere reaches in to x = 0.95. The scaled box ends at 1 and is touched; without
             // its scale it would end at 0.5 and be missed.
             sphere({1.45f, 0, 0});
             auto* box = Box("Zone", {0, 0, 0}, {1, 1, 1}, true);
             box->transform().SetLocalScale({2, 2, 2});
             return box;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Reset();
        SetUp();
        engine::Collider* zone = c.build();
        // Added before the first frame, so the listener is in place when the pair can first be
        // reported.
        auto* log = zone->gameObject().AddComponent<ContactLog>();
        // With the second frame, the exact comparison below also catches a repeated enter or an
        // exit on a pair that has not moved.
        Frames(2);
        const std::vector<std::string> expected =
            c.touching ? std::vector<std::string>{"TriggerEnter:Other"}
                       : std::vector<std::string>{};
        EXPECT_EQ(log->calls, expected);
    }
}

}  // namespace

// Small moves stay inside the larger broadphase boxes kept for moved colliders: the pair must
// still be entered and left at the very step the shapes meet and part, for each kind of mover,
// in frames of one sub-step and of several.
TEST_F(TriggerShapeTest, SmallStepsEnterAndLeaveAtTheStepTheShapesMeetAndPart) {
    struct Case {
        const char* what;
        bool moveTrigger;
        bool kinematic;
    };
    const Case cases[] = {{"collider steps past a trigger", false, false},
                          {"kinematic body steps past a trigger", false, true},
                          {"trigger steps past a collider", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Reset();
        SetUp();
        // Unit spheres: they touch while the centres are at most 1 apart.
        auto* zone = Sphere("Zone", {0, 0, 0}, 0.5f, true);
        auto* other = Sphere("Other", {1.055f, 0, 0}, 0.5f);
        if (c.kinematic) other->gameObject().AddComponent<engine::Rigidbody>()->isKinematic = true;
        auto* log = zone->gameObject().AddComponent<ContactLog>();
        engine::Transform& moved = c.moveTrigger ? zone->transform() : other->transform();
        std::vector<std::string> expected;
        float gap = 1.055f;
        // Lets the pair stand apart for one frame first, so the later moves are changes to
        // colliders already in the world.
        Frames(1);
        // The gap shrinks from 1.055 to 0.945 in the first eleven steps and then grows back. The
        // odd 0.005 keeps it clear of exactly 1, where float rounding could decide: entering falls
        // at the sixth step, from 1.005 to 0.995, and leaving at the seventeenth, from 0.995 to
        // 1.005.
        for (int i = 0; i < 22; ++i) {
            // In 0.01 steps to 0.835 apart and back.
            const float before = gap;
            gap += i < 11 ? -0.01f : 0.01f;
            // Either mover gives the same distance: with Other left at 1.055, the zone goes to
            // 1.055 - gap, which is x = 0.06 for a gap of 0.995.
            moved.SetPosition(c.moveTrigger ? Vec3{1.055f - gap, 0, 0} : Vec3{gap, 0, 0});
            Frames(1, i % 2 ? 3.0 / 60 : testsupport::kDt);  // every other frame long: sub-steps
            if (before > 1.0f && gap <= 1.0f) expected.push_back("TriggerEnter:Other");
            if (before <= 1.0f && gap > 1.0f) expected.push_back("TriggerExit:Other");
            // Comparing after each step, not just at the end, catches an event that comes a step
            // too early or too late.
            EXPECT_EQ(log->calls, expected) << "at a gap of " << gap;
        }
        // Makes sure the path really crossed the touching distance once each way; otherwise the
        // comparisons could pass on empty lists.
        EXPECT_EQ(expected.size(), 2u);
    }
}
