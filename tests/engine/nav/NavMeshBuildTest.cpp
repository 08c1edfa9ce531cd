// A level of one flat ground with obstacles standing on it gets its compact heightfield from a
// grid of columns instead of Recast's span lists; the Detour tile must come out byte for byte as
// Recast's own rasterizer, filters, compact build and erosion make it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/nav/NavInternal.h"
#include "engine/nav/NavMeshBuild.h"
#include "engine/runtime/Engine.h"
#include "tests/engine/nav/NavScene.h"

using engine::NavMesh;
using engine::NavMeshSettings;
using engine::Vec3;
using engine::nav_detail::BuildPath;
using namespace navtest;

namespace {

struct Tile {
    std::vector<unsigned char> bytes;
    bool direct = false;
    bool gridContours = false;
    bool flatDetail = false;
};

// The contours made from the grid, point for point (with their flags) against Recast's on the
// same field; false when the grid could not make them.
bool GridContoursEqualRecasts() {
    const auto both =
        engine::nav_detail::BuildContoursBothWays(engine::nav_detail::CurrentLayout());
    EXPECT_TRUE(both.gridContours == both.recastContours)
        << both.gridContours.size() << " contours against Recast's " << both.recastContours.size();
    return both.grid;
}

Tile BuildTile(BuildPath path) {
    engine::nav_detail::NavTile t =
        engine::nav_detail::BuildNavTile(engine::nav_detail::CurrentLayout(), path);
    return {{t.data.get(), t.data.get() + t.size}, t.direct, t.gridContours, t.flatDetail};
}

// A box of the given height standing on (or, with `bottom`, starting at) the ground's level.
void AddBox(float x, float z, Vec3 size, float yaw = 0, float bottom = 0) {
    auto* go = engine::SceneManager::Instance().AddRoot(
        MakeSource(NavMeshSourceKind::Obstacle, {x, bottom + size.y * 0.5f, z}, size));
    go->transform().SetEulerAngles({0, yaw, 0});
}

struct LayoutCase {
    std::string name;
    bool direct;  // whether the grid of columns can hold it
    bool flat;    // whether every walkable span lies at one height (no height sampling)
    std::function<void()> load;
    NavMeshSettings settings{};
};

// Boxes of every size and turn scattered over the ground, some beyond its edge, some touching.
void Crowd(float half, int count, unsigned seed) {
    unsigned s = seed;
    auto next = [&s](float lo, float hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        const float x = next(-half - 2, half + 2), z = next(-half - 2, half + 2);
        const Vec3 size{next(0.2f, 6), next(0.05f, 7), next(0.2f, 6)};
        AddBox(x, z, size, next(0, 1) < 0.5f ? 0 : next(0, 360));
    }
}

// A walled pen whose open inside is `w` x `d`, its near corner at (x, z).
void AddPen(float x, float z, float w, float d) {
    constexpr float t = 0.6f, tall = 3;
    AddBox(x - t / 2, z + d / 2, {t, tall, d + 2 * t});
    AddBox(x + w + t / 2, z + d / 2, {t, tall, d + 2 * t});
    AddBox(x + w / 2, z - t / 2, {w, tall, t});
    AddBox(x + w / 2, z + d + t / 2, {w, tall, t});
}

NavMeshSettings Coarse() {
    NavMeshSettings s;
    s.cellSize = 0.3f;
    s.cellHeight = 0.2f;
    s.agentRadius = 0.7f;
    s.maxClimb = 0.9f;
    return s;
}

class NavMeshBuildTest : public NavTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(NavMeshBuildTest, TileEqualsRecastsOwn) {
    const LayoutCase& c = GetParam();
    NavMesh::SetSettings(c.settings);
    c.load();
    const Tile direct = BuildTile(BuildPath::Direct);
    const Tile recast = BuildTile(BuildPath::RecastOnly);
    EXPECT_EQ(direct.direct, c.direct);
    EXPECT_EQ(direct.gridContours, c.direct);
    EXPECT_EQ(GridContoursEqualRecasts(), c.direct);
    EXPECT_EQ(direct.flatDetail, c.flat);
    EXPECT_FALSE(recast.direct);
    EXPECT_FALSE(recast.gridContours);
    EXPECT_FALSE(recast.flatDetail);
    ASSERT_FALSE(recast.bytes.empty());
    EXPECT_TRUE(direct.bytes == recast.bytes)
        << direct.bytes.size() << " bytes against Recast's " << recast.bytes.size();
    NavMesh::SetSettings({});
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, NavMeshBuildTest,
    testing::Values(
        LayoutCase{"Town", true, true,
                   [] {
                       AddGround({0, 0, 0}, {40, 0, 40});
                       AddBox(-8, 6, {8, 6, 8}, 270);
                       AddBox(6, 6, {6, 4, 10}, 30);
                       AddBox(6, -10, {4, 3, 4});
                       AddBox(10, -10, {4, 3, 4});     // touches the one before
                       AddBox(-19, -4, {3, 5, 6});     // on the ground's edge
                       AddBox(21, 15, {6, 2, 6}, 45);  // half beyond it
                       AddBox(-6, -14, {2, 40, 2});    // far above the grid's top
                   }},
        LayoutCase{"StepsAndKerbs", true, false,
                   [] {
                       AddGround({3.3f, 2.7f, -1.9f}, {23.1f, 0, 17.3f});
                       AddBox(0, 0, {3, 0.3f, 3}, 0, 2.7f);   // low enough to step onto
                       AddBox(6, 0, {3, 0.45f, 3}, 0, 2.7f);  // just too high
                       AddBox(-4, 3, {1, 0.1f, 8}, 15, 2.7f);
                       AddBox(6, -5, {2, 2, 2}, 0, 1.5f);  // sunk into the ground
                       for (int i = 1; i <= 4; ++i)        // a stair too steep to stand on
                           AddBox(-8 + 0.8f * static_cast<float>(i), -6,
                                  {0.8f, 0.3f * static_cast<float>(i), 4}, 0, 2.7f);
                   }},
        LayoutCase{"Crowd", true, false,
                   [] {
                       AddGround({0, 0, 0}, {30, 0, 30});
                       Crowd(15, 60, 7);
                   }},
        LayoutCase{"CrowdCoarse", true, false,
                   [] {
                       AddGround({-5, 1, 5}, {31, 0, 29});
                       Crowd(15, 40, 11);
                   },
                   Coarse()},
        LayoutCase{"PensAroundTheSmallestArea", true, true,
                   [] {
                       // Eroded by two cells at each wall: 8 x 8 spans inside the first pen,
                       // exactly the smallest area kept, and 7 x 8 inside the second.
                       AddGround({0, 0, 0}, {20, 0, 20});
                       AddPen(-6, -6, 2.4f, 2.4f);
                       AddPen(2, -6, 2.2f, 2.4f);
                   }},
        LayoutCase{"WallsAlongTheEdges", true, true,
                   [] {
                       // Long polygon edges (more samples than Recast takes along one edge),
                       // obstacles on the ground's border and in its corners, thin alleys.
                       AddGround({0, 0, 0}, {50, 0, 44});
                       AddBox(-25, -22, {3, 3, 3});
                       AddBox(24.5f, 21.5f, {1, 3, 1});
                       AddBox(0, -22, {46, 3, 1.2f});
                       AddBox(25, 0, {2, 3, 30});
                       AddBox(-10, 3, {0.6f, 3, 30}, 7);
                       AddBox(-8.2f, 3, {0.6f, 3, 30}, 7);
                       AddBox(5, 5, {12, 3, 0.4f}, 60);
                       AddBox(12, 12, {2.1f, 3, 2.1f}, 45);
                   }},
        LayoutCase{"RowsOfPillars", true, true,
                   [] {
                       // Many holes in one region: equal leftmost columns, equal distances to
                       // the outline, holes lined up with each other and with the walls.
                       AddGround({0, 0, 0}, {30, 0, 30});
                       for (int i = 0; i < 5; ++i)
                           for (int j = 0; j < 5; ++j)
                               AddBox(-10 + 5 * static_cast<float>(i),
                                      -10 + 5 * static_cast<float>(j), {1.6f, 3, 1.6f},
                                      (i + j) % 3 == 0 ? 45.0f : 0.0f);
                       AddBox(0, 14, {24, 3, 1});
                       AddBox(0, -14, {24, 3, 1});
                   }},
        LayoutCase{"BridgeOverTheStreet", false, true,
                   [] {
                       AddGround({0, 0, 0}, {20, 0, 20});
                       AddBox(0, 0, {2, 3, 2});
                       AddBox(0, 4, {12, 0.5f, 2}, 0, 2.5f);  // leaves room below
                   }},
        LayoutCase{"TwoGrounds", false, false,
                   [] {
                       AddGround({0, 0, 0}, {20, 0, 20});
                       AddGround({15, 0.2f, 0}, {10, 0, 6});
                       AddBox(0, 0, {2, 3, 2});
                   }},
        LayoutCase{"TurnedGround", false, true,
                   [] {
                       AddGround({0, 0, 0}, {20, 0, 20})->transform().SetEulerAngles({0, 20, 0});
                       AddBox(0, 0, {2, 3, 2});
                   }}),
    [](const testing::TestParamInfo<LayoutCase>& p) { return p.param.name; });

}  // namespace

namespace {

// Many random towns of buildings standing on one flat ground: every mesh is flat, so each
// detail mesh is the polygons' own, and must be what Recast's height sampling gives.
class FlatTownsTest : public NavTest, public testing::WithParamInterface<unsigned> {};

TEST_P(FlatTownsTest, TileEqualsRecastsOwn) {
    unsigned s = GetParam();
    auto next = [&s](float lo, float hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    };
    AddGround({0, 0, 0}, {30, 0, 26});
    const int count = 10 + static_cast<int>(next(0, 50));
    for (int i = 0; i < count; ++i) {
        const float x = next(-17, 17), z = next(-15, 15);
        const Vec3 size{next(0.2f, 6), next(0.6f, 7), next(0.2f, 6)};
        AddBox(x, z, size, next(0, 1) < 0.5f ? 0 : next(0, 360));
    }
    const Tile direct = BuildTile(BuildPath::Direct);
    const Tile recast = BuildTile(BuildPath::RecastOnly);
    EXPECT_TRUE(direct.gridContours);
    EXPECT_TRUE(GridContoursEqualRecasts());
    EXPECT_TRUE(direct.flatDetail);
    ASSERT_FALSE(recast.bytes.empty());
    EXPECT_TRUE(direct.bytes == recast.bytes);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FlatTownsTest, testing::Range(1u, 41u));

}  // namespace
