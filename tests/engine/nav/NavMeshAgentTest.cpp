/*
 * Walks agents over a small navigation mesh and checks their paths, motion and state when they
 * arrive, stop, warp or are switched off. The fixture lays out the ground and building first; a
 * test then spawns an agent, gives it a destination and steps frames, reading position, velocity
 * and remaining distance in between. The remaining distance tells three states apart: infinite
 * when no usable path was ever set, positive on the way, and 0 after arrival, even though the path
 * itself is then gone. Expected positions allow for the mesh ending a little short of the ground's
 * edge and the building's walls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/math/Quat.h"
#include "engine/nav/NavMeshAgent.h"
#include "tests/engine/nav/NavScene.h"

using engine::NavMesh;
using engine::NavMeshAgent;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vec3;
using namespace navtest;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Distance on the ground plane; height is left out because the mesh may lie slightly off the
// ground's level.
float Horizontal(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// 40 x 40 ground with a 10 x 10 building in the middle.
class AgentTest : public NavTest {
  protected:
    // The base set-up has to run before sources are added. The ground then spans -20 to 20 and the
    // building -5 to 5 on both axes.
    void SetUp() override {
        NavTest::SetUp();
        AddGround({0, 0, 0}, {40, 0, 40});
        AddBuilding(0, 0, {10, 4, 10});
    }

    // Position and enabled state are set before the object enters the scene, because an enabled
    // agent snaps to the mesh on entering, from wherever it stands then.
    static NavMeshAgent* SpawnAgent(Vec3 at, bool enabled = true) {
        auto go = GameObject::Create("Walker");
        go->transform().SetPosition(at);
        auto* agent = go->AddComponent<NavMeshAgent>();
        agent->SetEnabled(enabled);
        engine::SceneManager::Instance().AddRoot(go);
        return agent;
    }

    // Frames until the agent has no path left or `seconds` have passed.
    static void WalkOut(NavMeshAgent* a, double seconds) {
        // Running out of time is not reported here, so callers check the remaining distance
        // afterwards. An agent held by a stopping distance or by isStopped keeps its path and uses
        // up the whole time.
        for (double t = 0; t < seconds && a->hasPath(); t += testsupport::kDt) Frames(1);
    }
};

TEST_F(AgentTest, WalksAroundTheBuildingAndArrives) {
    NavMeshAgent* a = SpawnAgent({-15, 0, 0});
    a->speed = 5;
    a->acceleration = 20;
    EXPECT_EQ(a->remainingDistance(), kInf);  // nothing asked yet
    EXPECT_FALSE(a->hasPath());
    Frames(3);
    EXPECT_EQ(a->remainingDistance(), kInf);

    ASSERT_TRUE(a->SetDestination({15, 0, 0}));
    EXPECT_FALSE(a->pathPending());
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    float last = a->remainingDistance();
    EXPECT_NEAR(last, a->path().Length(), 0.01f);
    // The straight line is 30 long but crosses the building. Rounding two corners near (-5.4, 5.4)
    // and (5.4, 5.4) takes about 11 + 10.8 + 11 = 32.8, so anything near 30 would mean a path
    // through the walls.
    EXPECT_GT(last, 30.5f);

    Vec3 prev = a->transform().position();
    // At most 20 seconds of frames; at speed 5 the walk needs about 7, so a stuck agent ends the
    // loop and fails the checks below.
    for (int i = 0; i < 60 * 20 && a->hasPath(); ++i) {
        Frames(1);
        Vec3 p = a->transform().position();
        ASSERT_FALSE(std::fabs(p.x) < 5 && std::fabs(p.z) < 5) << "walked into the building";
        // No frame may move the agent further than its speed allows, which also rules out jumps at
        // corners.
        ASSERT_LE(engine::Distance(p, prev), 5 * testsupport::kDt + 1e-4f);
        ASSERT_LE(a->remainingDistance(), last + 1e-3f);
        last = a->remainingDistance();
        prev = p;
    }
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_LT(Horizontal(a->transform().position(), {15, 0, 0}), 0.01f);
    // The arrived state must outlast a further frame: standing still, with the distance at 0 and
    // not back at infinity.
    Frames(1);
    EXPECT_EQ(a->velocity(), Vec3{});
    EXPECT_EQ(a->remainingDistance(), 0.0f);
}

TEST_F(AgentTest, InvalidPathLeavesDistanceUnknown) {
    NavMeshAgent* a = SpawnAgent({-15, 0, 0});
    NavMeshPath path;
    // The start lies 15 beyond the ground's edge, so there is no mesh to start from. Handing the
    // failed path to the agent is refused, yet still marks its status invalid.
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 35}, {1, 0, 1}, path));
    EXPECT_FALSE(a->SetPath(path));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathInvalid);
    EXPECT_EQ(a->remainingDistance(), kInf);
    EXPECT_FALSE(a->hasPath());
}

TEST_F(AgentTest, PartialPathIsWalkedToItsEndButStaysPartial) {
    NavMeshAgent* a = SpawnAgent({-15, 0, 0});
    a->speed = 8;
    // An unreachable target is still accepted: the agent gets a path to the nearest point it can
    // reach.
    EXPECT_TRUE(a->SetDestination({0, 0, 0}));  // inside the building
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    WalkOut(a, 10);
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    // Half the building's width is 5 and the mesh ends about 0.4 outside the wall, so the agent
    // halts about 5.4 from the centre.
    EXPECT_NEAR(Horizontal(a->transform().position(), {0, 0, 0}), 5.4f, 0.5f);
}

// What a grab does: a path to where the agent stands, then the agent switched off and carried.
TEST_F(AgentTest, SwitchedOffAfterPathToItselfKeepsAKnownDistance) {
    NavMeshAgent* a = SpawnAgent({-15, 0, 5});
    ASSERT_TRUE(a->SetDestination(a->transform().position()));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(a->remainingDistance(), 0.0f, 1e-3f);
    a->SetEnabled(false);
    // Switching off drops the path but must not turn the known distance of 0 into infinity.
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    // While off, the agent can be carried anywhere. Switching it on drops it from height 1.2 to
    // the mesh, and the distance of 0 survives that too.
    a->transform().SetPosition({-10, 1.2f, 12});
    a->SetEnabled(true);
    EXPECT_NEAR(a->transform().position().y, 0.0f, 0.3f);
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    EXPECT_FALSE(a->hasPath());
}

TEST_F(AgentTest, DisabledAgentStaysAndDropsItsPath) {
    NavMeshAgent* a = SpawnAgent({-15, 0, -15});
    ASSERT_TRUE(a->SetDestination({-15, 0, 15}));
    Frames(20);
    a->SetEnabled(false);
    const Vec3 held = a->transform().position();
    EXPECT_GT(Horizontal(held, {-15, 0, -15}), 0.1f);
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->velocity(), Vec3{});
    Frames(60);
    EXPECT_EQ(a->transform().position(), held);
    // A disabled agent refuses new destinations and ready-made paths alike, though it can still
    // compute a path.
    EXPECT_FALSE(a->SetDestination({-15, 0, 15}));
    NavMeshPath path;
    EXPECT_TRUE(a->CalculatePath({-15, 0, 15}, path));  // a query only
    EXPECT_FALSE(a->SetPath(path));
    Frames(10);
    EXPECT_EQ(a->transform().position(), held);
    // Switched on again it does not resume the old path.
    a->SetEnabled(true);
    Frames(10);
    // The margin leaves room for the snap onto the mesh, which may shift the agent slightly.
    EXPECT_LT(engine::Distance(a->transform().position(), held), 0.3f);
    EXPECT_FALSE(a->hasPath());
}

TEST_F(AgentTest, SnapsOntoTheMeshWhenEnabled) {
    struct Case {
        Vec3 at, expected;
    } cases[] = {
        {{3, 1.5f, -12}, {3, 0, -12}},    // above the ground
        {{22, 0, -12}, {19.6f, 0, -12}},  // past the eroded edge
        {{-4.5f, 0, 0}, {-5.4f, 0, 0}},   // inside the building
        {{60, 3, 60}, {60, 3, 60}},       // nowhere near: left alone
    };
    // Spawned disabled, so that the position stays as given until SetEnabled triggers the snap.
    for (const Case& c : cases) {
        NavMeshAgent* a = SpawnAgent(c.at, false);
        EXPECT_EQ(a->transform().position(), c.at);
        a->SetEnabled(true);
        Vec3 p = a->transform().position();
        EXPECT_NEAR(p.x, c.expected.x, 0.3f);
        EXPECT_NEAR(p.y, c.expected.y, 0.3f);
        EXPECT_NEAR(p.z, c.expected.z, 0.3f);
    }
    // Enabled in the scene from the start (an object entering the scene) snaps as well.
    NavMeshAgent* b = SpawnAgent({3, 1.5f, 12});
    EXPECT_NEAR(b->transform().position().y, 0.0f, 0.3f);
}

TEST_F(AgentTest, StopsAtStoppingDistance) {
    NavMeshAgent* a = SpawnAgent({-15, 0, -15});
    a->stoppingDistance = 2;
    ASSERT_TRUE(a->SetDestination({-15, 0, 5}));
    // A fixed count of frames, since an agent waiting at its stopping distance keeps its path and
    // hasPath would not tell that it has halted.
    Frames(60 * 10);
    EXPECT_NEAR(a->remainingDistance(), 2.0f, 0.05f);
    EXPECT_NEAR(Horizontal(a->transform().position(), {-15, 0, 5}), 2.0f, 0.05f);
    EXPECT_EQ(a->velocity(), Vec3{});
    EXPECT_TRUE(a->hasPath());
}

TEST_F(AgentTest, IsStoppedHoldsThePathUntilReleased) {
    NavMeshAgent* a = SpawnAgent({-15, 0, -15});
    ASSERT_TRUE(a->SetDestination({-15, 0, 15}));
    Frames(30);
    a->isStopped = true;
    // Stopping is not instant, so the resting position is taken only after the braking is over.
    Frames(60);  // brakes to a halt
    const Vec3 held = a->transform().position();
    Frames(30);
    EXPECT_EQ(a->transform().position(), held);
    EXPECT_TRUE(a->hasPath());
    EXPECT_GT(a->remainingDistance(), 1.0f);
    a->isStopped = false;
    WalkOut(a, 20);
    EXPECT_EQ(a->remainingDistance(), 0.0f);
}

TEST_F(AgentTest, AcceleratesToSpeedAndFollowsSpeedChanges) {
    NavMeshAgent* a = SpawnAgent({-15, 0, -15});
    a->speed = 4;
    a->acceleration = 2;
    ASSERT_TRUE(a->SetDestination({-15, 0, 18}));
    Frames(1);
    EXPECT_NEAR(a->velocity().Length(), 2 * testsupport::kDt, 1e-3f);
    Frames(59);
    EXPECT_NEAR(a->velocity().Length(), 2.0f, 0.05f);
    // Unlimited, 180 frames at acceleration 2 would give 6; the speed setting caps it at 4. Only
    // about 8 of the path's 33 are walked by then, so braking for the end plays no part.
    Frames(120);
    EXPECT_NEAR(a->velocity().Length(), 4.0f, 1e-3f);
    a->speed = 1;
    // A lowered speed takes hold within one frame; slowing from 4 to 1 at acceleration 2 would
    // take 1.5 seconds.
    Frames(1);
    EXPECT_LE(a->velocity().Length(), 1.0f + 1e-3f);
}

TEST_F(AgentTest, AutoBrakingSlowsDownBeforeTheEnd) {
    for (bool braking : {true, false}) {
        NavMeshAgent* a = SpawnAgent({-15, 0, -15});
        a->speed = 6;
        a->acceleration = 10;
        a->autoBraking = braking;
        ASSERT_TRUE(a->SetDestination({-15, 0, 15}));
        float lastSpeed = 0;
        while (a->hasPath()) {
            // Read before the step, so after the loop it holds the speed with which the agent
            // entered its last frame on the path. Braking from 6 at 10 needs about 6 * 6 / 20 =
            // 1.8 of the 30 to walk.
            lastSpeed = a->velocity().Length();
            Frames(1);
        }
        if (braking)
            EXPECT_LT(lastSpeed, 1.0f);
        else
            EXPECT_NEAR(lastSpeed, 6.0f, 1e-3f);
        EXPECT_EQ(a->remainingDistance(), 0.0f);
        // Removed so that the next pass does not start with another agent around.
        engine::Destroy(&a->gameObject());
        Frames(1);
    }
}

TEST_F(AgentTest, TurnsTowardTravelAtAngularSpeed) {
    NavMeshAgent* a = SpawnAgent({15, 0, -15});  // facing +Z
    a->speed = 1;
    a->angularSpeed = 90;
    ASSERT_TRUE(a->SetDestination({-15, 0, -15}));  // due -X
    const engine::Quat start = a->transform().rotation();
    Frames(1);
    // One frame at 90 degrees a second is 1.5 degrees; the full quarter turn from +Z to -X
    // therefore takes 60 frames.
    EXPECT_NEAR(engine::Angle(start, a->transform().rotation()), 90 * testsupport::kDt, 0.05f);
    Frames(59);
    EXPECT_NEAR(engine::Angle(start, a->transform().rotation()), 90.0f, 1.0f);
    Frames(60);
    // Angles read back from 0 up to 360, so facing -X is 270 and not -90. At speed 1 the agent is
    // still far from its target here.
    EXPECT_NEAR(a->transform().eulerAngles().y, 270.0f, 0.5f);
    // Walking straight on, then turned away by hand: it turns back toward its way at once.
    Frames(10);
    a->transform().SetRotation(start);
    Frames(1);
    EXPECT_NEAR(engine::Angle(start, a->transform().rotation()), 90 * testsupport::kDt, 0.05f);
}

TEST_F(AgentTest, WarpLandsOnTheMeshAndDropsThePath) {
    NavMeshAgent* a = SpawnAgent({-15, 0, -15});
    ASSERT_TRUE(a->SetDestination({-15, 0, 15}));
    EXPECT_TRUE(a->Warp({12, 2, 12}));
    EXPECT_NEAR(a->transform().position().x, 12, 0.01f);
    EXPECT_NEAR(a->transform().position().y, 0, 0.3f);
    EXPECT_FALSE(a->hasPath());
    // With no mesh nearby the warp reports failure but still moves the agent to the exact point
    // asked for.
    EXPECT_FALSE(a->Warp({80, 0, 80}));
    EXPECT_EQ(a->transform().position(), (Vec3{80, 0, 80}));
}

TEST_F(AgentTest, ReadFromDataAndCopiedWithoutMotion) {
    auto tree = engine::Assets::ParseTemplate(R"({
        "name": "Walker",
        "components": [{"type": "NavMeshAgent", "speed": 2.5, "acceleration": 12,
                        "angularSpeed": 360, "stoppingDistance": 0.5, "radius": 0.3,
                        "height": 1.8, "autoBraking": false}],
        "children": [{"name": "Wall", "components": [
            {"type": "NavMeshSource", "kind": "obstacle", "size": [1, 2, 3],
             "center": [0, 1, 0]}]}]
    })",
                                              "walker.json");
    // The parsed tree is read directly, without entering a scene, so these values come from the
    // data alone.
    auto* a = tree->GetComponent<NavMeshAgent>();
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->speed, 2.5f);
    EXPECT_FLOAT_EQ(a->acceleration, 12);
    EXPECT_FLOAT_EQ(a->angularSpeed, 360);
    EXPECT_FLOAT_EQ(a->stoppingDistance, 0.5f);
    EXPECT_FLOAT_EQ(a->radius, 0.3f);
    EXPECT_FLOAT_EQ(a->height, 1.8f);
    EXPECT_FALSE(a->autoBraking);
    auto* s = tree->Find("Wall")->GetComponent<NavMeshSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, NavMeshSourceKind::Obstacle);
    EXPECT_EQ(s->size, (Vec3{1, 2, 3}));
    EXPECT_EQ(s->center, (Vec3{0, 1, 0}));

    // A copy of a walking agent takes its settings, not its path.
    NavMeshAgent* walker = SpawnAgent({-15, 0, -15});
    walker->speed = 3;
    ASSERT_TRUE(walker->SetDestination({-15, 0, 15}));
    Frames(5);
    auto* copy = engine::Instantiate(walker->gameObject())->GetComponent<NavMeshAgent>();
    EXPECT_FLOAT_EQ(copy->speed, 3);
    EXPECT_FALSE(copy->hasPath());
    // Infinite, as for an agent that was never given a destination, although the original is in
    // the middle of its walk.
    EXPECT_EQ(copy->remainingDistance(), kInf);
}

}  // namespace
