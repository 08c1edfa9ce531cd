/*
 * Checks that objects left standing for many frames still react when something about them changes,
 * and that a long frame simulates a limited time. The first test runs a table of small scenes:
 * each builds objects, lets frames pass until they have stood still, changes one thing and looks
 * at the events or movement that follow. The second steps physics directly with various frame
 * lengths and reads the simulated time from a falling body's speed. Both reset the engine for each
 * case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/PhysicsFixture.h"

namespace {

using engine::Physics;
using engine::Vec3;
using physicstest::ContactLog;
using physicstest::PhysicsTest;
using Calls = std::vector<std::string>;

// What stands still is left out of the step; these are the ways it comes back in.
class StillnessTest : public PhysicsTest {};

TEST_F(StillnessTest, WhatStoodStillLongHearsAndMovesAgainWhenChanged) {
    struct Case {
        const char* what;
        // The lambdas capture nothing and ignore the fixture they are handed, so Box, Sphere and
        // Frames must be callable without an instance.
        std::function<void(StillnessTest&)> run;
    };
    const Case cases[] = {
        {"a plain collider moved into a standing trigger, then out",
         [](StillnessTest&) {
             auto* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
             auto* log = zone->gameObject().AddComponent<ContactLog>();
             auto* crate = Box("Crate", {10, 0, 0});
             Frames(300);
             EXPECT_TRUE(log->calls.empty());
             crate->transform().SetPosition({0.5f, 0, 0});
             Frames(1);
             // Compares the whole list, so a repeated or stray event fails as well. Stays are
             // counted in triggerStays and do not show up in calls, which is why the list can
             // still be exact after many frames inside.
             EXPECT_EQ(log->calls, Calls{"TriggerEnter:Crate"});
             Frames(60);
             EXPECT_GE(log->triggerStays, 59) << "a listener hears every stay";
             crate->transform().SetPosition({10, 0, 0});
             Frames(1);
             EXPECT_EQ(log->calls, (Calls{"TriggerEnter:Crate", "TriggerExit:Crate"}));
         }},
        {"a trigger grown by code over a standing collider",
         [](StillnessTest&) {
             auto* zone = Sphere("Zone", {0, 0, 0}, 0.5f, true);
             auto* log = zone->gameObject().AddComponent<ContactLog>();
             Box("Crate", {3, 0, 0});
             Frames(300);
             // Set as a plain field with no call to announce it, while neither object moves. The
             // sphere now reaches x = 3, the crate's centre.
             zone->radius = 3;
             Frames(1);
             EXPECT_EQ(log->calls, Calls{"TriggerEnter:Crate"});
         }},
        {"a listener added to objects whose stays had gone unheard, then one turned off",
         [](StillnessTest&) {
             auto* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
             auto* crate = Box("Crate", {0.5f, 0, 0});
             Frames(60);  // nothing of either hears stays: they stop coming
             auto* log = crate->gameObject().AddComponent<ContactLog>();
             Frames(10);
             EXPECT_GE(log->triggerStays, 9) << "a new listener hears the stays again";
             auto* other = zone->gameObject().AddComponent<ContactLog>();
             // Silences one of two listeners on the same pair: its count must freeze while the
             // zone's new listener goes on hearing stays, so the pair may not fall silent while
             // one is left.
             log->SetEnabled(false);
             const int heard = log->triggerStays;
             Frames(10);
             EXPECT_EQ(log->triggerStays, heard);
             EXPECT_GE(other->triggerStays, 9);
         }},
        {"a body at rest for seconds, pushed",
         [](StillnessTest&) {
             Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
             auto* ball = Sphere("Ball", {0, 0.5f, 0});
             auto* rb = ball->gameObject().AddComponent<engine::Rigidbody>();
             Frames(600);
             // Read after the long rest, so any drift while settling does not count as movement
             // from the push.
             const float x = ball->transform().position().x;
             rb->SetVelocity({3, 0, 0});
             Frames(30);
             EXPECT_GT(ball->transform().position().x, x + 1.0f);
         }},
        {"a body at rest for seconds, its gravity turned off and on",
         [](StillnessTest&) {
             auto* ball = Sphere("Ball", {0, 5, 0});
             auto* rb = ball->gameObject().AddComponent<engine::Rigidbody>();
             // Nothing holds the ball up, so without gravity it must hang at its height until the
             // flag is set again.
             rb->useGravity = false;
             Frames(600);
             EXPECT_NEAR(ball->transform().position().y, 5.0f, 1e-4f);
             rb->useGravity = true;
             Frames(30);
             EXPECT_LT(ball->transform().position().y, 4.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs an empty world, and gtest calls SetUp only once per test, so it is
        // repeated by hand, after the reset so that its work is not undone.
        engine::Engine::Reset();
        SetUp();
        c.run(*this);
    }
}

// A long frame is cut to four sub-steps of 1/60 s; the rest of its time is dropped.
TEST_F(StillnessTest, ALongFrameSimulatesAtMostFourSubSteps) {
    struct Case {
        double dt;
        double simulated;
    };
    // The frame of 4/60 s is the longest that runs in full; 0.5 s and 3 s must both come out as
    // 4/60 s.
    for (const Case c : {Case{1.0 / 60, 1.0 / 60}, Case{1.0 / 30, 1.0 / 30},
                         Case{4.0 / 60, 4.0 / 60}, Case{0.5, 4.0 / 60}, Case{3.0, 4.0 / 60}}) {
        SCOPED_TRACE(c.dt);
        engine::Engine::Reset();
        SetUp();
        auto* ball = Sphere("Ball", {0, 100, 0});
        auto* rb = ball->gameObject().AddComponent<engine::Rigidbody>();
        Physics::Step(c.dt);
        // In free fall from rest the speed is gravity times the time simulated, so it shows how
        // much of dt was really stepped.
        EXPECT_NEAR(rb->velocity().y, Physics::kDefaultGravity.y * c.simulated, 1e-3);
    }
}

}  // namespace
