/*
 * Checks path finding, point sampling and mesh reuse on small levels made of Ground and Obstacle
 * boxes. NavMesh is used through static calls, so its mesh, cache and settings are shared state,
 * and the NavTest fixture clears the cache around each test. A test can add boxes and query at
 * once, because CalculatePath builds the mesh when the current sources need one. Whether a mesh
 * was built or reused is read from differences in BuildCount, and a path of exactly two corners
 * means a straight, unobstructed line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/math/Quat.h"
#include "engine/nav/NavMesh.h"
#include "support/CodeScenes.h"
#include "tests/engine/nav/NavScene.h"

using engine::NavMesh;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vec3;
using namespace navtest;

namespace {

// Leaves y out, so the height error of the mesh surface (up to 0.3 is accepted below) does not
// count as distance.
float Horizontal(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// True when any point of the path's segments lies inside the rectangle |x-cx|<hx, |z-cz|<hz.
bool PathEnters(const NavMeshPath& p, float cx, float cz, float hx, float hz) {
    for (std::size_t i = 1; i < p.corners.size(); ++i) {
        Vec3 a = p.corners[i - 1], b = p.corners[i];
        // The + 1 keeps samples at most 0.05 apart and avoids dividing by zero on a zero-length
        // segment: a length of 0.12 gives 2 + 1 = 3 steps of 0.04, a length of 0 gives one step.
        int steps = static_cast<int>(engine::Distance(a, b) / 0.05f) + 1;
        for (int k = 0; k <= steps; ++k) {
            Vec3 q = engine::Lerp(a, b, static_cast<float>(k) / static_cast<float>(steps));
            if (std::fabs(q.x - cx) < hx && std::fabs(q.z - cz) < hz) return true;
        }
    }
    return false;
}

// 40 x 40 ground with a 10 x 10 building in the middle, a closed pen at (12, 12) and a
// separate 10 x 10 island at (40, 0).
class TownTest : public NavTest {
  protected:
    // The base SetUp has to run first, as it prepares the engine and clears the cache. Nothing is
    // built here; the first query of a test does that.
    void SetUp() override {
        NavTest::SetUp();
        AddGround({0, 0, 0}, {40, 0, 40});
        AddBuilding(0, 0, {10, 4, 10});
        // The pen's walls are 6.5 long but their centre lines only 6 apart, so they overlap at the
        // corners (8.75 to 9.25, for example) and leave no gap to slip through.
        AddBuilding(12, 9, {6.5f, 3, 0.5f});
        AddBuilding(12, 15, {6.5f, 3, 0.5f});
        AddBuilding(9, 12, {0.5f, 3, 6.5f});
        AddBuilding(15, 12, {0.5f, 3, 6.5f});
        // The island starts at x = 35 while the main ground ends at x = 20, so no path can join
        // them.
        AddGround({40, 0, 0}, {10, 0, 10});
    }
};

TEST_F(TownTest, PathAroundBuildingIsCompleteAndKeepsOutOfIt) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-15, 0, 0}, {15, 0, 0}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // The straight line runs through the building, so at least one turn is needed between start
    // and end.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_LT(Horizontal(path.corners.front(), {-15, 0, 0}), 0.01f);
    EXPECT_LT(Horizontal(path.corners.back(), {15, 0, 0}), 0.01f);
    // The walls are kept at a distance (agent radius, less the contour tolerance).
    EXPECT_FALSE(PathEnters(path, 0, 0, 5.1f, 5.1f));
    // Straight across is 30. Round two corners 5.1 out from the middle it is two legs of about
    // 11.1 and a side of 10.2, about 32.5, so 30.5 tells a detour from a cut through.
    EXPECT_GT(path.Length(), 30.5f);
    for (Vec3 c : path.corners) EXPECT_NEAR(c.y, 0.0f, 0.3f);
}

struct StatusCase {
    const char* name;
    Vec3 from, to;
    NavMeshPathStatus status;
};
// Test listings show the case by name.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

// TownTest already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class PathStatusTest : public TownTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(PathStatusTest, ReportsHowFarThePathGets) {
    const StatusCase& c = GetParam();
    NavMeshPath path;
    path.corners.assign(3, Vec3{99, 99, 99});  // stale content must go
    bool found = NavMesh::CalculatePath(c.from, c.to, path);
    EXPECT_EQ(path.status, c.status);
    // A partial path also returns true, so callers must read the status to know whether the target
    // was reached.
    EXPECT_EQ(found, c.status != NavMeshPathStatus::PathInvalid);
    if (c.status == NavMeshPathStatus::PathInvalid) {
        EXPECT_TRUE(path.corners.empty());
        return;
    }
    ASSERT_GE(path.corners.size(), 2u);
    EXPECT_LT(Horizontal(path.corners.front(), c.from), 0.5f);
    if (c.status == NavMeshPathStatus::PathPartial) {
        // Ends on the reachable side, short of the target.
        Vec3 end = path.corners.back();
        EXPECT_GT(Horizontal(end, c.to), 0.3f);
        // Rules out an end on the island, whose nearest edge is at x = 35.
        EXPECT_LT(std::fabs(end.x), 20.0f);
        EXPECT_FALSE(PathEnters(path, 12, 12, 3.0f, 3.0f)) << "entered the pen";
    }
}

// The two ends are treated differently: a target that cannot be reached or lies off the mesh still
// gives a partial path, while a start with no mesh near it gives an invalid one. The same point
// (0, 0, 0) appears in both roles to show this. Case names become part of the test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Town, PathStatusTest,
    ::testing::Values(
        StatusCase{"OpenGround", {-15, 0, -15}, {-15, 0, 15}, NavMeshPathStatus::PathComplete},
        StatusCase{
            "TargetSlightlyAbove", {-15, 0, -15}, {-10, 1.5f, 15}, NavMeshPathStatus::PathComplete},
        StatusCase{"InsideClosedPen", {-15, 0, -15}, {12, 0, 12}, NavMeshPathStatus::PathPartial},
        StatusCase{"OnSeparateIsland", {-15, 0, 0}, {40, 0, 0}, NavMeshPathStatus::PathPartial},
        StatusCase{"InsideBuilding", {-15, 0, 0}, {0, 0, 0}, NavMeshPathStatus::PathPartial},
        StatusCase{"OnBuildingRoof", {-15, 0, 0}, {0, 4, 0}, NavMeshPathStatus::PathPartial},
        StatusCase{"FarOffMesh", {-15, 0, 0}, {100, 0, 100}, NavMeshPathStatus::PathPartial},
        StatusCase{"StartOffMesh", {0, 0, 35}, {-15, 0, 0}, NavMeshPathStatus::PathInvalid},
        StatusCase{"StartHighAboveMesh", {-15, 10, 0}, {-15, 0, 5}, NavMeshPathStatus::PathInvalid},
        StatusCase{"StartInsideBuilding", {0, 0, 0}, {-15, 0, 0}, NavMeshPathStatus::PathInvalid}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(TownTest, PartialPathToBuildingInteriorEndsAtItsWall) {
    NavMeshPath path;
    NavMesh::CalculatePath({-15, 0, 0}, {0, 0, 0}, path);
    ASSERT_EQ(path.status, NavMeshPathStatus::PathPartial);
    float d = Horizontal(path.corners.back(), {0, 0, 0});
    // The wall is 5 from the centre and the mesh border about 0.4 further out, so an end facing a
    // wall is about 5.4 away. The upper bound excludes stopping at a building corner, about 7.6
    // away.
    EXPECT_GT(d, 5.0f);
    EXPECT_LT(d, 6.5f);
}

TEST_F(TownTest, EachTargetAskedForAgainGivesItsOwnPath) {
    // More targets than the mesh keeps end look-ups for, reachable, inside the building, in
    // the pen and on the island, asked for again in another order.
    const std::vector<Vec3> targets{{15, 0, 0},  {-15, 0, 5},  {0, 0, 0},     {12, 0, 12},
                                    {40, 0, 0},  {5, 0, -15},  {-18, 0, -18}, {18, 0, -3},
                                    {-3, 0, 18}, {0, 0, 6.5f}, {43, 0, 3},    {-8, 0, -8}};
    const Vec3 from{-15, 0, -15};
    std::vector<NavMeshPath> first(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        NavMesh::CalculatePath(from, targets[i], first[i]);
    for (std::size_t n = 0; n < targets.size(); ++n) {
        // Visits each index once in a shuffled order (3, 8, 1, 6, ...), which holds because 5 and
        // the 12 targets share no factor. With a multiple of 5 targets some would be skipped.
        const std::size_t i = (n * 5 + 3) % targets.size();
        NavMeshPath again;
        NavMesh::CalculatePath(from, targets[i], again);
        EXPECT_EQ(again.status, first[i].status) << "target " << i;
        EXPECT_EQ(again.corners, first[i].corners) << "target " << i;
    }
    // Pins down a few known results, so that two rounds failing in the same way cannot pass as
    // equal. The indices depend on the order of the target list.
    EXPECT_EQ(first[0].status, NavMeshPathStatus::PathComplete);
    EXPECT_EQ(first[2].status, NavMeshPathStatus::PathPartial);
    EXPECT_EQ(first[4].status, NavMeshPathStatus::PathPartial);
}

TEST_F(NavTest, WithoutSourcesThereIsNoMesh) {
    NavMeshPath path;
    Vec3 hit;
    EXPECT_FALSE(NavMesh::BuildFromScene());
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 10, hit));
    // Obstacles alone are not walkable.
    AddBuilding(0, 0, {4, 2, 4});
    EXPECT_FALSE(NavMesh::BuildFromScene());
}

// The ground must come out walkable however the box is placed: winding follows the world.
struct GroundCase {
    const char* name;
    Vec3 size, euler, scale;
};
// GoogleTest finds this overload through the argument's namespace, so it must stay in the same one
// as GroundCase.
void PrintTo(const GroundCase& c, std::ostream* os) {
    *os << c.name;
}

class GroundPlacementTest : public NavTest, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(GroundPlacementTest, TopIsWalkable) {
    const GroundCase& c = GetParam();
    GameObject* g = AddGround({0, 0, 0}, c.size);
    g->transform().SetEulerAngles(c.euler);
    g->transform().SetLocalScale(c.scale);
    // Put the top face at y = 0 whatever the box's height.
    g->transform().SetPosition({0, -0.5f * c.size.y * std::fabs(c.scale.y), 0});
    // Moving a source after it was added is not noticed by itself, so the final pose is announced
    // before building.
    NavMesh::MarkSourcesChanged();
    ASSERT_TRUE(NavMesh::BuildFromScene());
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, -8}, {8, 0, 8}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(path.corners.back().y, 0.0f, 0.3f);
}

// The turned and mirrored cases swap which face is on top or flip the triangles' winding. Yawed
// also needs its scale: the query point (8, 8) is 11.3 from the centre, straight towards a side
// after the 45 degree turn, which is outside a half size of 10 but inside 15.
INSTANTIATE_TEST_SUITE_P(
    Placements, GroundPlacementTest,
    ::testing::Values(GroundCase{"FlatQuad", {20, 0, 20}, {0, 0, 0}, {1, 1, 1}},
                      GroundCase{"ThickBox", {20, 1, 20}, {0, 0, 0}, {1, 1, 1}},
                      GroundCase{"Yawed", {20, 1, 20}, {0, 45, 0}, {1.5f, 1, 1.5f}},
                      GroundCase{"UpsideDown", {20, 1, 20}, {180, 0, 0}, {1, 1, 1}},
                      GroundCase{"FlatUpsideDown", {20, 0, 20}, {0, 0, 180}, {1, 1, 1}},
                      GroundCase{"MirroredByScale", {20, 1, 20}, {0, 0, 0}, {-1, 1, 1}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(TownTest, SamplePositionFindsNearestFloor) {
    Vec3 hit;
    ASSERT_TRUE(NavMesh::SamplePosition({-15, 1.0f, 3}, 2, hit));
    EXPECT_NEAR(hit.x, -15, 0.01f);
    EXPECT_NEAR(hit.z, 3, 0.01f);
    EXPECT_NEAR(hit.y, 0, 0.3f);
    // Beyond the ground's edge: the eroded border, one agent radius in.
    ASSERT_TRUE(NavMesh::SamplePosition({-22, 0, 3}, 3, hit));
    // The ground's edge is at -20 and the border 0.4 further in, 2.4 from the query point and so
    // within the radius of 3.
    EXPECT_NEAR(hit.x, -19.6f, 0.3f);
    // Here the border is 10.4 away, beyond the radius, and the call must fail rather than return a
    // far point.
    EXPECT_FALSE(NavMesh::SamplePosition({-30, 0, 3}, 3, hit));
}

TEST_F(NavTest, DisablingASourceChangesTheMesh) {
    AddGround({0, 0, 0}, {40, 0, 40});
    // The wall spans z = -15 to 15, leaving 5 of ground free at each end, so a detour exists.
    GameObject* wall = AddBuilding(0, 0, {2, 3, 30});
    NavMeshPath path;
    NavMesh::CalculatePath({-10, 0, 0}, {10, 0, 0}, path);
    EXPECT_GT(path.corners.size(), 2u);
    // Switching a source on or off is noticed without MarkSourcesChanged, unlike moving it.
    wall->SetActive(false);
    NavMesh::CalculatePath({-10, 0, 0}, {10, 0, 0}, path);
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_EQ(path.corners.size(), 2u);
    wall->SetActive(true);
    NavMesh::CalculatePath({-10, 0, 0}, {10, 0, 0}, path);
    EXPECT_GT(path.corners.size(), 2u);
}

// Scenes "open", "open-reversed" (same boxes, other order) and "walled" (a wall across).
std::vector<std::shared_ptr<GameObject>> LoadLayout(const std::string& name) {
    std::vector<std::shared_ptr<GameObject>> v;
    v.push_back(MakeSource(NavMeshSourceKind::Ground, {0, 0, 0}, {40, 0, 40}));
    // This box covers z = 13 to 17, clear of the queried line z = 0, so the open layouts still
    // give a two-corner path.
    v.push_back(MakeSource(NavMeshSourceKind::Obstacle, {0, 1, 15}, {4, 2, 4}));
    if (name == "walled")
        v.push_back(MakeSource(NavMeshSourceKind::Obstacle, {0, 1.5f, 0}, {2, 3, 30}));
    if (name == "open-reversed") std::reverse(v.begin(), v.end());
    return v;
}

TEST_F(NavTest, ReloadingALayoutReusesItsMesh) {
    auto& scenes = engine::SceneManager::Instance();
    testsupport::UseCodeScenes(LoadLayout);
    auto corners = [] {
        NavMeshPath p;
        NavMesh::CalculatePath({-10, 0, 0}, {10, 0, 0}, p);
        return p.corners.size();
    };
    // Later counts are compared with this one, so builds made by earlier tests do not matter.
    const int base = NavMesh::BuildCount();

    scenes.LoadSceneNow("open");
    EXPECT_EQ(corners(), 2u);
    EXPECT_EQ(NavMesh::BuildCount(), base + 1);

    scenes.LoadSceneNow("open");  // a restart
    // Succeeds from the cache too: the return value says that there is a mesh, not that one was
    // built, and the count below stays at base + 1.
    EXPECT_TRUE(NavMesh::BuildFromScene());
    EXPECT_EQ(corners(), 2u);
    scenes.LoadSceneNow("open-reversed");
    EXPECT_EQ(corners(), 2u);
    EXPECT_EQ(NavMesh::BuildCount(), base + 1);

    scenes.LoadSceneNow("walled");
    EXPECT_GT(corners(), 2u);
    EXPECT_EQ(NavMesh::BuildCount(), base + 2);

    scenes.LoadSceneNow("open");  // back to the first level: still cached
    EXPECT_EQ(corners(), 2u);
    EXPECT_EQ(NavMesh::BuildCount(), base + 2);

    // Other settings make another layout.
    engine::NavMeshSettings wide = NavMesh::Settings();
    // Settings are not part of what NavTest clears, so they are kept here and put back at the end.
    // The checks in between are EXPECTs, which do not leave the test early and skip that.
    const engine::NavMeshSettings saved = wide;
    wide.agentRadius = 0.8f;
    NavMesh::SetSettings(wide);
    EXPECT_TRUE(NavMesh::BuildFromScene());
    EXPECT_EQ(NavMesh::BuildCount(), base + 3);
    NavMesh::SetSettings(saved);
}

TEST_F(NavTest, MovedSourceCountsOnlyAfterMarkSourcesChanged) {
    AddGround({0, 0, 0}, {40, 0, 40});
    GameObject* wall = AddBuilding(0, 0, {2, 3, 30});
    NavMeshPath path;
    NavMesh::CalculatePath({-10, 0, 0}, {10, 0, 0}, path);
    ASSERT_GT(path.corners.size(), 2u);
    const int builds = NavMesh::BuildCount();
    wall->transform().SetPosition({0, 1.5f, 100});  // static geometry: not noticed by itself
    NavMesh::CalculatePath({-10, 0, 0}, {10, 0, 0}, path);
    // The path still bends round the wall's old place, and the unchanged count shows that the old
    // mesh answered.
    EXPECT_GT(path.corners.size(), 2u);
    EXPECT_EQ(NavMesh::BuildCount(), builds);
    NavMesh::MarkSourcesChanged();
    NavMesh::CalculatePath({-10, 0, 0}, {10, 0, 0}, path);
    EXPECT_EQ(path.corners.size(), 2u);
    EXPECT_EQ(NavMesh::BuildCount(), builds + 1);
}

}  // namespace

namespace {

TEST_F(NavTest, TurnedObstacleIsSolidThroughout) {
    AddGround({0, 0, 0}, {40, 0, 40});
    // Turned before the first query, so the first build already sees the final pose.
    AddBuilding(0, 0, {2, 3, 20})->transform().SetEulerAngles({0, 45, 0});  // along (1, 0, 1)
    Vec3 hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 0.5f, hit));
    // About 7.1 along the wall from its middle, within its half length of 10. The next point is as
    // far out across the wall, and would be blocked if the obstacle were taken as its upright
    // bounding box, which reaches about 7.8 on x and z.
    EXPECT_FALSE(NavMesh::SamplePosition({5, 0, 5}, 0.5f, hit));
    EXPECT_TRUE(NavMesh::SamplePosition({5, 0, -5}, 0.5f, hit));
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, 10}, {10, 0, -10}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // The straight line is about 28.3 long and a way round an end about 35, so 30 separates the
    // two.
    EXPECT_GT(path.Length(), 30.0f);  // around an end, not through the middle
}

}  // namespace
