/*
 * Checks how local placement, parent chains and world placement fit together, including whether
 * values already read go stale when something above them changes. Most tests spawn a small chain
 * of objects, change one of them and compare the result with numbers worked out by hand or with a
 * second chain set up another way. Hand-worked values are compared with a tolerance, while two
 * chains that should go through the same arithmetic are compared exactly. The rest covers the
 * placement stamp, aiming at a point and finding objects by path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>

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
    // With false the child keeps its local values as they are, so its own rotation and scale stay
    // neutral and the sums below involve the parent's alone.
    child->transform().SetParent(&parent->transform(), false);
    child->transform().SetLocalPosition({0, 0, 1});
    // Local forward of a yaw-90 parent is +X, scaled by 2.
    ExpectNear(child->transform().position(), {12, 0, 0});
    ExpectNear(child->transform().forward(), {1, 0, 0});
    child->transform().SetPosition({10, 5, 0});
    // Back from world to local: (10, 5, 0) less the parent's (10, 0, 0) is (0, 5, 0). The yaw
    // leaves the y axis alone, and dividing by the scale of 2 gives 2.5.
    ExpectNear(child->transform().localPosition(), {0, 2.5f, 0});
}

TEST_F(TransformTest, AGrandchildSeesEveryChangeAboveItAtOnce) {
    // Each change to an ancestor, made after the grandchild's placement was last read: the
    // grandchild must read as a tree built afresh with the same local placements does.
    struct Case {
        const char* what;
        std::function<void(engine::Transform& top, engine::Transform& mid)> change;
    } cases[] = {
        {"top moved",
         [](auto& top, auto&) {
             top.SetLocalPosition({3, 1, 0});
         }},
        {"top turned", [](auto& top, auto&) { top.SetLocalRotation(Quat::Euler(0, 30, 10)); }},
        {"top scaled",
         [](auto& top, auto&) {
             top.SetLocalScale({2, 1, 3});
         }},
        {"mid placed in the world",
         [](auto&, auto& mid) {
             // A world position is turned into a local one under top, which is rotated, so the
             // local value differs from the numbers given here.
             mid.SetPosition({-4, 2, 7});
         }},
        {"mid turned in the world",
         [](auto&, auto& mid) { mid.SetRotation(Quat::Euler(45, 0, 0)); }},
        {"mid rotated",
         [](auto&, auto& mid) {
             mid.Rotate({0, 0, 25});
         }},
        {"mid left its parent", [](auto&, auto& mid) { mid.SetParent(nullptr, false); }},
        {"mid posed locally at once",
         [](auto&, auto& mid) {
             mid.SetLocalPositionAndRotation({2, 0, 1}, Quat::Euler(0, 0, 30));
         }},
        {"mid placed and turned in the world at once",
         [](auto&, auto& mid) {
             mid.SetPositionAndRotation({1, 2, 3}, Quat::Euler(0, 60, 0));
         }},
        // A change forgets only what hangs on it: what was read again in between must not
        // survive the next change.
        {"top moved, mid read, top turned",
         [](auto& top, auto& mid) {
             // After this, mid is read again but low is not. The turn that follows must still
             // reach both, whichever of them was up to date.
             top.SetLocalPosition({3, 1, 0});
             (void)mid.position();
             (void)mid.rotation();
             top.SetLocalRotation(Quat::Euler(0, 30, 10));
         }},
        {"mid turned, mid read, top scaled",
         [](auto& top, auto& mid) {
             // The same pattern starting from mid: its placement is read again before top changes,
             // and low must pick up both changes.
             mid.SetLocalRotation(Quat::Euler(5, 0, 40));
             (void)mid.position();
             (void)mid.lossyScale();
             top.SetLocalScale({2, 1, 3});
         }},
    };
    // Each round spawns fresh objects and reaches them by pointer, so repeated names from earlier
    // rounds do no harm.
    for (const auto& c : cases) {
        auto* top = Spawn("Top");
        auto* mid = Spawn("Mid");
        auto* low = Spawn("Low");
        mid->transform().SetParent(&top->transform(), false);
        low->transform().SetParent(&mid->transform(), false);
        top->transform().SetLocalRotation(Quat::Euler(10, 20, 0));
        mid->transform().SetLocalPosition({0, 1, 2});
        low->transform().SetLocalPosition({1, 0, 0});
        // An uneven scale on low, so that a scale applied in the wrong place would show in the
        // comparison.
        low->transform().SetLocalScale({1, 2, 1});
        (void)low->transform().position();
        (void)low->transform().rotation();
        (void)low->transform().lossyScale();
        // The three reads before this make low's placement known ahead of the change. Without them
        // nothing could be stale and the test would prove little.
        c.change(top->transform(), mid->transform());
        // The same chain of local placements, never read before.
        auto* top2 = Spawn("Top2");
        auto* mid2 = Spawn("Mid2");
        auto* low2 = Spawn("Low2");
        // Only local values are copied, and before the twins are linked, so no world value from
        // the first chain can leak into the second.
        for (auto [from, to] : {std::pair{top, top2}, {mid, mid2}, {low, low2}}) {
            to->transform().SetLocalPosition(from->transform().localPosition());
            to->transform().SetLocalRotation(from->transform().localRotation());
            to->transform().SetLocalScale(from->transform().localScale());
        }
        // The case where mid leaves its parent must be mirrored, or the twin would still hang
        // under top2 and differ for the wrong reason.
        if (mid->transform().parent()) mid2->transform().SetParent(&top2->transform(), false);
        low2->transform().SetParent(&mid2->transform(), false);
        // Exact equality is wanted here: both chains hold the same local values, so a remembered
        // result must equal a fresh one to the last bit.
        EXPECT_EQ(low->transform().position(), low2->transform().position()) << c.what;
        EXPECT_EQ(low->transform().rotation(), low2->transform().rotation()) << c.what;
        EXPECT_EQ(low->transform().lossyScale(), low2->transform().lossyScale()) << c.what;
    }
}

TEST_F(TransformTest, ThePlacementStampChangesExactlyWhenTheWorldPlacementMay) {
    // The stamp of `low` (under mid under top) is taken, then something happens; the stamp
    // must change whenever the world placement may have. The chain's placements are never read
    // before the stamp, and some changes come after a part of the chain was forgotten and not
    // read again (where forgetting stops on its way down).
    struct Case {
        const char* what;
        std::function<void(engine::Transform& top, engine::Transform& mid, engine::Transform& low,
                           engine::Transform& side)>
            change;
        // True if the stamp must differ afterwards, false if it must stay the same. The false
        // cases matter as much, since a stamp that changed on every call would pass all the
        // others.
        bool changes;
    } cases[] = {
        {"top moved",
         [](auto& top, auto&, auto&, auto&) {
             top.SetLocalPosition({3, 1, 0});
         },
         true},
        {"top turned",
         [](auto& top, auto&, auto&, auto&) { top.SetLocalRotation(Quat::Euler(0, 30, 0)); }, true},
        {"top scaled",
         [](auto& top, auto&, auto&, auto&) {
             top.SetLocalScale({2, 1, 1});
         },
         true},
        {"mid placed in the world",
         [](auto&, auto& mid, auto&, auto&) {
             mid.SetPosition({-4, 2, 7});
         },
         true},
        {"low turned itself",
         [](auto&, auto&, auto& low, auto&) { low.SetLocalRotation(Quat::Euler(5, 0, 0)); }, true},
        {"low moved to the side object",
         [](auto&, auto&, auto& low, auto& side) { low.SetParent(&side, false); }, true},
        {"mid turned, then top moved (mid not read between)",
         [](auto& top, auto& mid, auto&, auto&) {
             // Nothing reads mid after this, so top then moves above a part that is already out of
             // date. The stamp must still end up different from the one taken at the start.
             mid.SetLocalRotation(Quat::Euler(0, 0, 40));
             top.SetLocalPosition({0, 5, 0});
         },
         true},
        {"low read after a change of mid, then top turned",
         [](auto& top, auto& mid, auto& low, auto&) {
             // Reading low afterwards brings the chain up to date again, so the turn of top has to
             // be noticed anew.
             mid.SetLocalPosition({1, 1, 1});
             (void)low.position();
             top.SetLocalRotation(Quat::Euler(20, 0, 0));
         },
         true},
        {"nothing", [](auto&, auto&, auto&, auto&) {}, false},
        {"everything read again",
         [](auto& top, auto& mid, auto& low, auto&) {
             (void)top.position();
             (void)mid.rotation();
             (void)low.lossyScale();
         },
         false},
        {"the side object moved",
         [](auto&, auto&, auto&, auto& side) {
             // Low does not hang under side here, so moving side must leave its stamp alone.
             side.SetLocalPosition({9, 9, 9});
         },
         false},
    };
    for (const auto& c : cases) {
        auto* top = Spawn("Top");
        auto* mid = Spawn("Mid");
        auto* low = Spawn("Low");
        auto* side = Spawn("Side");
        mid->transform().SetParent(&top->transform(), false);
        low->transform().SetParent(&mid->transform(), false);
        top->transform().SetLocalRotation(Quat::Euler(10, 20, 0));
        mid->transform().SetLocalPosition({0, 1, 2});
        // Taken after the chain is linked and posed, so that only the change under test can alter
        // it.
        const std::uint64_t before = low->transform().PlacementStamp();
        c.change(top->transform(), mid->transform(), low->transform(), side->transform());
        // The inequality yields a bool that is compared with the expected one, so one line covers
        // both kinds of case.
        EXPECT_EQ(low->transform().PlacementStamp() != before, c.changes) << c.what;
    }
}

TEST_F(TransformTest, PlacingAndTurningAtOnceIsTheTwoOneAfterTheOther) {
    auto* parent = Spawn("Parent");
    parent->transform().SetPosition({4, 1, -2});
    parent->transform().SetEulerAngles({10, 70, 5});
    // Uneven scale together with a turn about all three axes, so that a shortcut which holds only
    // for simple parents would give itself away.
    parent->transform().SetLocalScale({2, 0.5f, 3});
    auto* both = Spawn("Both");
    auto* apart = Spawn("Apart");
    both->transform().SetParent(&parent->transform(), false);
    apart->transform().SetParent(&parent->transform(), false);
    const Vec3 p{-3, 2, 6};
    const Quat q = Quat::Euler(20, -35, 80);
    // The combined call and the two single calls get the same world values. Their local results
    // must match exactly, not just within a tolerance.
    both->transform().SetPositionAndRotation(p, q);
    apart->transform().SetPosition(p);
    apart->transform().SetRotation(q);
    EXPECT_EQ(both->transform().localPosition(), apart->transform().localPosition());
    EXPECT_EQ(both->transform().localRotation(), apart->transform().localRotation());
    // The same comparison for the local setters. The world values set above are overwritten on
    // both objects, so they do not affect it.
    both->transform().SetLocalPositionAndRotation(p, q);
    apart->transform().SetLocalPosition(p);
    apart->transform().SetLocalRotation(q);
    EXPECT_EQ(both->transform().localPosition(), apart->transform().localPosition());
    EXPECT_EQ(both->transform().localRotation(), apart->transform().localRotation());
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOnlyWhenAsked) {
    auto* parent = Spawn("Parent");
    parent->transform().SetPosition({5, 0, 0});
    parent->transform().SetEulerAngles({0, 180, 0});
    auto* a = Spawn("A");
    auto* b = Spawn("B");
    a->transform().SetPosition({1, 2, 3});
    b->transform().SetPosition({1, 2, 3});
    // With true the world position is kept and the local one recomputed; with false on the next
    // line the local numbers are kept and the object jumps in the world.
    a->transform().SetParent(&parent->transform(), true);
    b->transform().SetParent(&parent->transform(), false);
    ExpectNear(a->transform().position(), {1, 2, 3});
    ExpectNear(b->transform().localPosition(), {1, 2, 3});
    // Half a turn about y takes (1, 2, 3) to (-1, 2, -3), and adding the parent's (5, 0, 0) gives
    // (4, 2, -3).
    ExpectNear(b->transform().position(), {4, 2, -3});
    EXPECT_EQ(parent->transform().childCount(), 2u);
    // Taking a parent removes A and B from the scene's roots, so Parent is the only one left.
    EXPECT_EQ(engine::SceneManager::Instance().Roots().size(), 1u);
}

TEST_F(TransformTest, LookAtTurnsForwardToTheTarget) {
    auto* o = Spawn();
    o->transform().SetPosition({1, 0, 1});
    // From (1, 0, 1) to (1, 0, -5) is a step of (0, 0, -6), so forward becomes (0, 0, -1), which
    // is a yaw of 180 degrees.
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
    // A path given to an object starts below it and does not contain its own name. The scene's
    // Find at the end starts with the name of the root instead.
    EXPECT_EQ(root->Find("Body/Head"), head);
    EXPECT_EQ(head->Find(".."), body);
    // Two steps up lead from Head through Body to Root, and from there the name leads down to Body
    // again.
    EXPECT_EQ(head->Find("../../Body"), body);
    EXPECT_EQ(root->Find("Body/Nope"), nullptr);
    EXPECT_EQ(engine::SceneManager::Instance().Find("Root/Body/Head"), head);
}

}  // namespace
