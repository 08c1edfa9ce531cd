/*
 * Checks the physics layer as game code sees it: scenes are built from objects and components,
 * frames are run, and then the logged callbacks, velocities and transforms are read back. The
 * trigger tests share one zone and one mover without gravity, and compare the exact sequence of
 * enter and exit calls on both sides. The body tests cover forces, landing, kinematic bodies,
 * colliders grouped under one body, and joints. Changes made between frames show up in physics
 * only once a frame has run, so nearly every check follows one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/PhysicsFixture.h"
#include "engine/physics/detail/World.h"

namespace {

using engine::Physics;
using engine::Vec3;
using physicstest::ContactLog;
using physicstest::PhysicsTest;
using Calls = std::vector<std::string>;

class TriggerTest : public PhysicsTest {
  protected:
    // A static trigger box at the origin; a unit sphere starts at x = -5.
    void SetUp() override {
        // The base set-up comes first, as the scene below is built on it. Gravity is off so that a
        // mover with a body flies straight through the zone instead of falling below it.
        PhysicsTest::SetUp();
        Physics::SetGravity({0, 0, 0});
        zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, /*trigger=*/true);
        zoneLog = zone->gameObject().AddComponent<ContactLog>();
        mover = Sphere("Mover", {-5, 0, 0});
        moverLog = mover->gameObject().AddComponent<ContactLog>();
    }
    void TearDown() override {
        // Gravity is set through a static call and not on the fixture, so it is put back for the
        // tests that need bodies to fall.
        Physics::SetGravity({0, -9.81f, 0});
        PhysicsTest::TearDown();
    }

  public:
    // Moves the mover's transform by hand from x = -5 to x = 5, 0.1 per frame.
    void SweepByTransform(engine::Transform& t) {
        for (int i = 1; i <= 100; ++i) {
            // The position is worked out from i and not added up, so rounding errors do not pile
            // up. The zone reaches 1 from its centre and the sphere 0.5, so they overlap between x
            // = -1.5 and 1.5, about 30 frames.
            t.SetPosition({-5 + 0.1f * i, 0, 0});
            Frames(1);
        }
        Frames(2);
    }
    // Plain pointers to components of the current scene. They no longer hold after Engine::Reset
    // until SetUp fills them again.
    engine::BoxCollider* zone = nullptr;
    engine::SphereCollider* mover = nullptr;
    ContactLog* zoneLog = nullptr;
    ContactLog* moverLog = nullptr;
};

// However the overlap comes about, each side must hear of it exactly once. Every case runs the
// same checks on a freshly built scene.
TEST_F(TriggerTest, PassingThroughGivesOneEnterAndOneExitOnBothSides) {
    struct Case {
        const char* what;
        std::function<void(TriggerTest&)> run;
    };
    const Case cases[] = {
        {"dynamic body with velocity",
         [](TriggerTest& t) {
             auto* rb = t.mover->gameObject().AddComponent<engine::Rigidbody>();
             // At 60 frames a second this is 0.1 per frame, the pace of the sweep by hand; 120
             // frames carry the sphere from x = -5 to about 7, well out of the zone.
             rb->SetVelocity({6, 0, 0});
             Frames(120);
         }},
        {"kinematic body moved by its transform",
         [](TriggerTest& t) {
             t.mover->gameObject().AddComponent<engine::Rigidbody>()->isKinematic = true;
             t.SweepByTransform(t.mover->transform());
         }},
        {"plain collider moved by its transform",
         [](TriggerTest& t) { t.SweepByTransform(t.mover->transform()); }},
        {"trigger moved over a standing collider",
         [](TriggerTest& t) {
             // The two swap roles: the sphere stands at the centre and the zone sweeps over it.
             // Between these two moves both are at x = -5, but no frame runs there, so that
             // overlap is never reported.
             t.zone->transform().SetPosition({-5, 0, 0});
             t.mover->transform().SetPosition({0, 0, 0});
             Frames(1);
             t.SweepByTransform(t.zone->transform());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's own SetUp has already run once, so the scene is thrown away and rebuilt to
        // give each case empty logs and new pointers.
        engine::Engine::Reset();
        SetUp();
        c.run(*this);
        EXPECT_EQ(zoneLog->calls, (Calls{"TriggerEnter:Mover", "TriggerExit:Mover"}));
        EXPECT_EQ(moverLog->calls, (Calls{"TriggerEnter:Zone", "TriggerExit:Zone"}));
        // An overlap of about 30 frames leaves a wide margin, so the test does not depend on the
        // exact frame of entry.
        EXPECT_GT(zoneLog->triggerStays, 5);
        EXPECT_EQ(zoneLog->triggerStays, moverLog->triggerStays);
        EXPECT_EQ(zoneLog->collisionStays, 0) << "a trigger never collides";
    }
}

TEST_F(TriggerTest, OverlapFromTheStartEntersAtTheFirstStepEvenWhenNothingMoves) {
    mover->transform().SetPosition({0.5f, 0, 0});
    Frames(1);
    EXPECT_EQ(zoneLog->calls, (Calls{"TriggerEnter:Mover"}));
    Frames(10);
    EXPECT_EQ(zoneLog->calls, (Calls{"TriggerEnter:Mover"}));
    // The frame that reports the enter does not count as a stay, so one frame and then ten more
    // give 10 and not 11.
    EXPECT_EQ(zoneLog->triggerStays, 10);
}

TEST_F(TriggerTest, TouchingFromOutsideIsNotInside) {
    // The zone's face is at x = 1 and the sphere reaches in to 1.6 - 0.5 = 1.1.
    mover->transform().SetPosition({1.6f, 0, 0});  // 0.1 gap
    Frames(3);
    EXPECT_TRUE(zoneLog->calls.empty());
}

// What happens to a collider that leaves the world while inside the trigger.
TEST_F(TriggerTest, ColliderSwitchedOffInsideGivesAnExitAtTheNextStep) {
    struct Case {
        const char* what;
        void (*off)(engine::SphereCollider&);
        Calls moverSide;  // the mover's own components, when still live
    };
    // The zone must get its exit in every case. The mover's log hears it only when the collider
    // alone is disabled; with its object inactive or destroyed, the log stays at the enter.
    const Case cases[] = {
        {"collider disabled",
         [](engine::SphereCollider& c) { c.SetEnabled(false); },
         {"TriggerEnter:Zone", "TriggerExit:Zone"}},
        {"object deactivated",
         [](engine::SphereCollider& c) { c.gameObject().SetActive(false); },
         {"TriggerEnter:Zone"}},
        {"object destroyed",
         [](engine::SphereCollider& c) { engine::Destroy(&c.gameObject()); },
         {"TriggerEnter:Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Reset();
        SetUp();
        mover->transform().SetPosition({0, 0, 0});
        Frames(2);
        ASSERT_EQ(zoneLog->calls, (Calls{"TriggerEnter:Mover"}));
        // Shares ownership of the log, so that its calls can still be read after the case that
        // destroys its object.
        auto keepMoverLog = moverLog->shared_from_this();
        c.off(*mover);
        Frames(3);
        EXPECT_EQ(zoneLog->calls, (Calls{"TriggerEnter:Mover", "TriggerExit:Mover"}));
        EXPECT_EQ(moverLog->calls, c.moverSide);
    }
}

TEST_F(TriggerTest, ReenabledColliderInsideEntersAgain) {
    mover->transform().SetPosition({0, 0, 0});
    Frames(2);
    mover->SetEnabled(false);
    // This frame runs a step without the collider, which gives the exit; the next one finds it
    // again and gives the second enter.
    Frames(1);
    mover->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(zoneLog->calls,
              (Calls{"TriggerEnter:Mover", "TriggerExit:Mover", "TriggerEnter:Mover"}));
}

// A handler that switches the other side's collider off and destroys its own object on entry.
struct Killer : engine::ComponentOf<Killer> {
    static constexpr const char* kTypeName = "Killer";
    void OnTriggerEnter(engine::Collider& other) override {
        other.SetEnabled(false);
        engine::Destroy(&gameObject());
    }
};

// Two spheres overlap the zone from the start, so the first step has two enters to deliver while
// the handler is already destroying the zone's object.
TEST_F(TriggerTest, CallbacksThatSwitchCollidersOffDoNotDisturbTheStep) {
    zone->gameObject().AddComponent<Killer>();
    Sphere("Second", {0, 0.2f, 0});
    mover->transform().SetPosition({0, 0, 0});
    Frames(3);
    // None are left: the zone went with its object, and both spheres were switched off by the
    // handler. A count of 0 therefore also shows that the second sphere's enter still arrived
    // after the first had asked for the destruction.
    EXPECT_EQ(Physics::ColliderCount(), 0u);
    EXPECT_EQ(moverLog->calls.front(), "TriggerEnter:Zone");
}

// Uses no fixture, so nothing but the colliders themselves can have connected physics to the frame
// loop. Neither object is given a position, so both stay at the default place and overlap.
TEST(PhysicsInstallTest, FirstColliderInstallsTheStageHook) {
    engine::Engine::Reset();
    auto go = engine::GameObject::Create("Zone");
    go->AddComponent<engine::BoxCollider>()->isTrigger = true;
    auto* log = go->AddComponent<ContactLog>();
    engine::SceneManager::Instance().AddRoot(go);
    auto other = engine::GameObject::Create("Other");
    other->AddComponent<engine::SphereCollider>();
    engine::SceneManager::Instance().AddRoot(other);
    engine::Engine::Frame(1.0 / 60);
    EXPECT_EQ(log->calls, (Calls{"TriggerEnter:Other"}));
    engine::Engine::Reset();
}

// Keeps the base fixture's set-up, so bodies fall here unless a test turns their gravity off.
class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, ImpulseAndVelocityChangeMoveABody) {
    struct Case {
        engine::ForceMode mode;
        float mass;
        float expectedSpeed;
    };
    // An impulse is divided by the mass: 10 / 2 = 5 and 10 / 5 = 2. A velocity change ignores the
    // mass, so 10 stays 10 even at mass 5.
    const Case cases[] = {
        {engine::ForceMode::Impulse, 2.0f, 5.0f},
        {engine::ForceMode::Impulse, 5.0f, 2.0f},
        {engine::ForceMode::VelocityChange, 5.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mass);
        engine::Engine::Reset();
        auto* ball = Sphere("Ball", {0, 10, 0});
        auto* rb = ball->gameObject().AddComponent<engine::Rigidbody>();
        rb->mass = c.mass;
        rb->useGravity = false;
        rb->AddForce({10, 0, 0}, c.mode);
        // AddForce only stores the push; the velocity changes when the next step runs.
        EXPECT_EQ(rb->velocity().x, 0.0f) << "applied at the next step";
        Frames(1);
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-3f);
        RunFor(1.0);
        // The single frame above adds 1/60 s to the full second, so a speed of 5 gives about 5.08.
        EXPECT_NEAR(ball->transform().position().x, c.expectedSpeed * (1 + 1.0f / 60), 0.05f);
        EXPECT_NEAR(ball->transform().position().y, 10.0f, 1e-4f);
    }
}

TEST_F(BodyTest, ContinuousForceAcceleratesOverTime) {
    auto* ball = Sphere("Ball", {0, 10, 0});
    auto* rb = ball->gameObject().AddComponent<engine::Rigidbody>();
    rb->useGravity = false;
    rb->mass = 2;
    for (int i = 0; i < 60; ++i) {
        // A force acts for one step only, so it has to be added again before every frame.
        rb->AddForce({4, 0, 0});
        Frames(1);
    }
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-2f);  // a = F/m = 2 for one second
}

TEST_F(BodyTest, FallingBodyLandsWithOneCollisionEnterAndWritesItsPose) {
    auto* ground = Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto* groundLog = ground->gameObject().AddComponent<ContactLog>();
    auto* ball = Sphere("Ball", {0, 3, 0});
    auto* rb = ball->gameObject().AddComponent<engine::Rigidbody>();
    auto* log = ball->gameObject().AddComponent<ContactLog>();
    // The ball falls 2.5 until it rests on the ground at its radius of 0.5. That takes about 0.7 s
    // and ends at about 7 a second, which leaves more than 2 s of contact for the stays and
    // explains the bound of -5 on the relative velocity.
    RunFor(3.0);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 0.05f);
    EXPECT_EQ(log->calls, (Calls{"CollisionEnter:Ground"}));
    EXPECT_EQ(groundLog->calls, (Calls{"CollisionEnter:Ball"}));
    EXPECT_GT(log->collisionStays, 60);
    ASSERT_EQ(log->enters.size(), 1u);
    ASSERT_FALSE(log->enters[0].contacts.empty());
    // Each side gets the normal that points towards itself, so the same contact shows opposite
    // signs in the two logs.
    EXPECT_GT(log->enters[0].contacts[0].normal.y, 0.9f) << "pushes the ball up";
    EXPECT_LT(groundLog->enters[0].contacts[0].normal.y, -0.9f) << "pushes the ground down";
    EXPECT_LT(log->enters[0].relativeVelocity.y, -5.0f);

    // After half a second the ball is still about 2.8 above its resting place, so the exit is not
    // followed by a second enter.
    rb->SetVelocity({0, 8, 0});
    RunFor(0.5);
    EXPECT_EQ(log->calls, (Calls{"CollisionEnter:Ground", "CollisionExit:Ground"}));
}

// A body whose object hangs below another body's object is written back after it, whichever
// came first: otherwise the parent's move would carry the child past where its body is.
TEST_F(BodyTest, ABodyBelowAnotherBodyIsWrittenBackAfterIt) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto* child = Sphere("Child", {2, 3, 0});  // made first: first in the world's lists
    auto* childBody = child->gameObject().AddComponent<engine::Rigidbody>();
    auto* parent = Sphere("Parent", {-2, 5, 0});
    auto* parentBody = parent->gameObject().AddComponent<engine::Rigidbody>();
    RunFor(0.1);
    child->transform().SetParent(&parent->transform(), true);
    for (int i = 0; i < 3; ++i) {
        // All three checks fall within the first 0.7 s, while both bodies are still in the air.
        // After 0.3 s they move about 0.05 per step, so a child carried along by its parent's move
        // would miss the tolerance of 1e-4 by far.
        RunFor(0.2);
        for (auto [c, rb] : {std::pair{static_cast<engine::Collider*>(child), childBody},
                             std::pair{static_cast<engine::Collider*>(parent), parentBody}}) {
            // The pose Bullet holds for the body, against which the written-back transform is
            // measured.
            const btVector3 at = engine::physics_detail::World::Instance()
                                     .BodyOf(*rb)
                                     ->getWorldTransform()
                                     .getOrigin();
            EXPECT_NEAR(c->transform().position().y, at.y(), 1e-4f) << c->gameObject().name;
        }
    }
    EXPECT_LT(parent->transform().position().y, 4.5f);  // both fell
    EXPECT_LT(child->transform().position().y, 2.5f);
}

TEST_F(BodyTest, KinematicFollowsItsTransformUntilReleased) {
    auto* ball = Sphere("Ball", {0, 5, 0});
    auto* rb = ball->gameObject().AddComponent<engine::Rigidbody>();
    rb->isKinematic = true;
    RunFor(0.5);
    EXPECT_FLOAT_EQ(ball->transform().position().y, 5.0f);
    // For a kinematic body the transform leads: the frame must take this position over and not
    // write the old one back.
    ball->transform().SetPosition({1, 6, 0});
    Frames(1);
    EXPECT_EQ(ball->transform().position(), (Vec3{1, 6, 0}));
    rb->isKinematic = false;
    RunFor(0.5);
    // Released at y = 6, the ball falls about 1.2 in half a second and ends near 4.8, so a start
    // from the old height is not needed to get below 5.
    EXPECT_LT(ball->transform().position().y, 5.0f);
    EXPECT_NEAR(ball->transform().position().x, 1.0f, 1e-4f);
    // Frozen again without gravity, it stays where it is.
    rb->isKinematic = true;
    rb->useGravity = false;
    float y = ball->transform().position().y;
    RunFor(0.5);
    EXPECT_FLOAT_EQ(ball->transform().position().y, y);
}

// A body that comes (or goes) on a parent takes in (or lets go of) the colliders below it, even
// two levels down: parts of one body never pair, parts of none do.
TEST_F(BodyTest, CollidersBelowABodyThatCameLaterDoNotPairWithEachOther) {
    auto* root = At("Root", {0, 0, 0});
    auto* limb = At("Limb", {0, 0, 0}, &root->transform());
    auto* zone = Sphere("Zone", {0, 0, 0}, 0.5f, true);
    zone->transform().SetParent(&limb->transform(), false);
    auto* log = zone->gameObject().AddComponent<ContactLog>();
    // Starts far away, so that nothing overlaps before the body is added to the root.
    auto* part = Sphere("Part", {10, 0, 0});
    part->transform().SetParent(&root->transform(), false);
    Frames(2);
    // The body comes after frames have run with both colliders in the world, so the colliders have
    // to be assigned to it afterwards.
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->isKinematic = true;
    Frames(2);
    // The centres are now 0.5 apart with radii of 0.5 each, a clear overlap that would give an
    // enter if the two did not belong to one body.
    part->transform().SetLocalPosition({0.5f, 0, 0});
    Frames(2);
    EXPECT_TRUE(log->calls.empty()) << "parts of one body paired";
    // Moved apart before the body is switched off, so the enter checked below can only come from
    // the later approach.
    part->transform().SetLocalPosition({10, 0, 0});
    Frames(2);
    rb->SetEnabled(false);
    Frames(2);
    part->transform().SetLocalPosition({0.5f, 0, 0});
    Frames(2);
    EXPECT_EQ(log->calls, Calls{"TriggerEnter:Part"}) << "the body let go of its parts";
}

// A collider given a new parent looks its body up again: moved under a body it is one of its
// parts, moved out again it pairs with them.
TEST_F(BodyTest, AColliderMovedUnderABodyBecomesOneOfItsParts) {
    auto* root = At("Root", {0, 0, 0});
    root->AddComponent<engine::Rigidbody>()->isKinematic = true;
    auto* zone = Sphere("Zone", {0, 0, 0}, 0.5f, true);
    zone->transform().SetParent(&root->transform(), false);
    auto* log = zone->gameObject().AddComponent<ContactLog>();
    auto* stray = Sphere("Stray", {10, 0, 0});
    Frames(2);
    // The stray joins while out of reach and is moved in only after two frames, so the overlap
    // begins when it already belongs to the root's body.
    stray->transform().SetParent(&root->transform(), true);
    Frames(2);
    stray->transform().SetLocalPosition({0.5f, 0, 0});
    Frames(2);
    EXPECT_TRUE(log->calls.empty()) << "parts of one body paired";
    // Without a parent it belongs to no body. It goes far away first, so that coming back is a new
    // overlap and gives an enter.
    stray->transform().SetParent(nullptr, true);
    stray->transform().SetPosition({10, 0, 0});
    Frames(2);
    stray->transform().SetPosition({0.5f, 0, 0});
    Frames(2);
    EXPECT_EQ(log->calls, Calls{"TriggerEnter:Stray"}) << "a part let go still counted";
}

TEST_F(BodyTest, MovingTheTransformOfADynamicBodyTeleportsIt) {
    auto* ball = Sphere("Ball", {0, 0, 0});
    auto* rb = ball->gameObject().AddComponent<engine::Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity({1, 0, 0});
    Frames(1);
    ball->transform().SetPosition({0, 20, 0});
    Frames(1);
    EXPECT_NEAR(ball->transform().position().y, 20.0f, 1e-4f);
    // The jump must not be turned into motion: 20 units in one frame would be a speed of 1200.
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f) << "keeps its velocity";
}

TEST_F(BodyTest, JointHoldsARagdollChainTogether) {
    // Two boxes hanging from a fixed point: the upper one jointed to the world, the lower to
    // the upper; a child bone under its parent bone.
    auto* upper = At("Upper", {0, 10, 0});
    upper->AddComponent<engine::BoxCollider>()->size = {0.3f, 1, 0.3f};
    upper->AddComponent<engine::Rigidbody>();
    // No connected body is set, so this joint ties the bone to the world at its top, y = 10 + 0.5
    // = 10.5.
    auto* top = upper->AddComponent<engine::CharacterJoint>();
    top->anchor = {0, 0.5f, 0};
    // The lower bone's centre is at y = 8.95 and its top at 9.45, which leaves a gap of 0.05 below
    // the upper bone's bottom at 9.5. This gap is part of the 0.15 allowed below.
    auto* lower = At("Lower", {0, -1.05f, 0}, &upper->transform());
    lower->AddComponent<engine::BoxCollider>()->size = {0.3f, 1, 0.3f};
    lower->AddComponent<engine::Rigidbody>();
    auto* knee = lower->AddComponent<engine::CharacterJoint>();
    knee->connectedBody = engine::HandleTo(upper->GetComponent<engine::Rigidbody>());
    knee->anchor = {0, 0.5f, 0};
    // A sideways push makes the chain swing, so the joints are tested under motion and not just
    // hanging still.
    upper->GetComponent<engine::Rigidbody>()->AddForce({3, 0, 0}, engine::ForceMode::Impulse);
    RunFor(2.0);
    EXPECT_EQ(Physics::JointCount(), 2u);
    // The upper bone's top stays at the anchor, the lower bone hangs within reach.
    Vec3 upperTop = upper->transform().TransformPoint({0, 0.5f, 0});
    EXPECT_NEAR(engine::Distance(upperTop, {0, 10.5f, 0}), 0.0f, 0.05f);
    Vec3 kneePoint = lower->transform().TransformPoint({0, 0.5f, 0});
    Vec3 upperBottom = upper->transform().TransformPoint({0, -0.5f, 0});
    EXPECT_LT(engine::Distance(kneePoint, upperBottom), 0.15f);
    EXPECT_LT(lower->transform().position().y, 10.0f);

    // Freezing: kinematic, no gravity, collider off (as a dead ragdoll is frozen).
    for (auto* go : {upper, lower}) {
        auto* rb = go->GetComponent<engine::Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        go->GetComponent<engine::Collider>()->SetEnabled(false);
    }
    Vec3 before = lower->transform().position();
    RunFor(0.5);
    // Compared exactly, since a frozen bone must not drift at all.
    EXPECT_EQ(lower->transform().position(), before);
    // The joint components are still on the bones, yet the count is 0: it covers the joints active
    // in physics, not the components in the scene.
    EXPECT_EQ(Physics::JointCount(), 0u);
    EXPECT_EQ(Physics::ColliderCount(), 0u);
}

}  // namespace
