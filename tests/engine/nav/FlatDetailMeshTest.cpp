// The flat detail mesh next to Recast's own on a hand-made field, where the polygon reaches past
// the spans it was made from: Recast looks around an empty cell as far as the polygon edges'
// error, so a sample a little further away finds no height and Recast adds a point there.

#include <gtest/gtest.h>

#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/nav/FlatDetailMesh.h"

namespace {

struct FieldCase {
    const char* name;
    int spanColumns;     // columns x = 0 .. spanColumns - 1 hold a span of region 1
    float maxEdgeError;  // of the polygon mesh
    bool flat;           // whether the flat detail mesh may stand in for Recast's
    std::vector<unsigned short> outline = {0, 0, 0, 4, 4, 4, 4, 0};  // x, z of each vertex
};

class FlatDetailMeshTest : public testing::TestWithParam<FieldCase> {};

// An 8 x 8 field (cell size 1) with spans at height 0 in its first columns, and one polygon of
// region 1 (by default the square from (0, 0) to (4, 4)).
TEST_P(FlatDetailMeshTest, EqualsRecastsOwnOrStandsAside) {
    const FieldCase& c = GetParam();
    constexpr int kW = 8, kH = 8;
    rcCompactHeightfield chf;
    chf.width = kW, chf.height = kH, chf.walkableHeight = 10, chf.walkableClimb = 1;
    chf.cs = 1, chf.ch = 1;
    chf.bmin[0] = chf.bmin[1] = chf.bmin[2] = 0;
    chf.bmax[0] = kW, chf.bmax[1] = 10, chf.bmax[2] = kH;
    chf.spanCount = kH * c.spanColumns;
    chf.maxRegions = 1;
    chf.cells =
        static_cast<rcCompactCell*>(rcAlloc(sizeof(rcCompactCell) * kW * kH, RC_ALLOC_PERM));
    chf.spans = static_cast<rcCompactSpan*>(
        rcAlloc(sizeof(rcCompactSpan) * static_cast<std::size_t>(chf.spanCount), RC_ALLOC_PERM));
    chf.areas = static_cast<unsigned char*>(
        rcAlloc(static_cast<std::size_t>(chf.spanCount), RC_ALLOC_PERM));
    unsigned int idx = 0;
    for (int z = 0; z < kH; ++z)
        for (int x = 0; x < kW; ++x) {
            rcCompactCell& cell = chf.cells[x + z * kW];
            cell.index = idx;
            cell.count = x < c.spanColumns;
            if (!cell.count) continue;
            rcCompactSpan& s = chf.spans[idx];
            s.y = 0, s.reg = 1, s.h = 10, s.con = 0;
            for (int dir = 0; dir < 4; ++dir) {
                const int ax = x + rcGetDirOffsetX(dir), az = z + rcGetDirOffsetY(dir);
                const bool linked = ax >= 0 && az >= 0 && ax < c.spanColumns && az < kH;
                rcSetCon(s, dir, linked ? 0 : RC_NOT_CONNECTED);
            }
            chf.areas[idx++] = RC_WALKABLE_AREA;
        }

    rcPolyMesh mesh;
    const auto nv = static_cast<unsigned short>(c.outline.size() / 2);
    mesh.nverts = nv, mesh.npolys = 1, mesh.maxpolys = 1, mesh.nvp = 6;
    mesh.verts =
        static_cast<unsigned short*>(rcAlloc(sizeof(unsigned short) * 3 * nv, RC_ALLOC_PERM));
    for (unsigned short i = 0; i < nv; ++i) {
        mesh.verts[i * 3 + 0] = c.outline[i * 2u];
        mesh.verts[i * 3 + 1] = 0;
        mesh.verts[i * 3 + 2] = c.outline[i * 2u + 1];
    }
    mesh.polys = static_cast<unsigned short*>(rcAlloc(sizeof(unsigned short) * 12, RC_ALLOC_PERM));
    std::fill(mesh.polys, mesh.polys + 12, RC_MESH_NULL_IDX);
    for (unsigned short i = 0; i < nv; ++i) mesh.polys[i] = i;
    mesh.regs = static_cast<unsigned short*>(rcAlloc(sizeof(unsigned short), RC_ALLOC_PERM));
    mesh.flags = static_cast<unsigned short*>(rcAlloc(sizeof(unsigned short), RC_ALLOC_PERM));
    mesh.areas = static_cast<unsigned char*>(rcAlloc(1, RC_ALLOC_PERM));
    mesh.regs[0] = 1, mesh.flags[0] = 1, mesh.areas[0] = RC_WALKABLE_AREA;
    mesh.bmin[0] = mesh.bmin[1] = mesh.bmin[2] = 0;
    mesh.bmax[0] = kW, mesh.bmax[1] = 10, mesh.bmax[2] = kH;
    mesh.cs = 1, mesh.ch = 1, mesh.borderSize = 0;
    mesh.maxEdgeError = c.maxEdgeError;

    constexpr float kSampleDist = 1, kSampleError = 1;
    rcContext ctx(false);
    rcPolyMeshDetail recast{}, flat{};
    ASSERT_TRUE(rcBuildPolyMeshDetail(&ctx, mesh, chf, kSampleDist, kSampleError, recast));
    const bool taken =
        engine::nav_detail::BuildFlatDetailMesh(mesh, chf, kSampleDist, kSampleError, flat);
    EXPECT_EQ(taken, c.flat);
    if (taken) {
        ASSERT_EQ(flat.nmeshes, recast.nmeshes);
        ASSERT_EQ(flat.nverts, recast.nverts);
        ASSERT_EQ(flat.ntris, recast.ntris);
        const auto same = [](const auto* a, const auto* b, int n) {
            return std::vector(a, a + n) == std::vector(b, b + n);
        };
        EXPECT_TRUE(same(flat.meshes, recast.meshes, recast.nmeshes * 4));
        EXPECT_TRUE(same(flat.verts, recast.verts, recast.nverts * 3));
        EXPECT_TRUE(same(flat.tris, recast.tris, recast.ntris * 4));
    } else {
        EXPECT_GT(recast.nverts, static_cast<int>(c.outline.size() / 2))
            << "Recast added no point: the flat mesh should stand in";
    }
    for (rcPolyMeshDetail* d : {&recast, &flat})
        rcFree(d->meshes), rcFree(d->verts), rcFree(d->tris);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FlatDetailMeshTest,
    testing::Values(
        // The corner at x = 4 lies two cells from the last span.
        FieldCase{"TwoCellsAwayWithinTheSearch", 3, 1.3f, true},
        FieldCase{"TwoCellsAwayBeyondTheSearch", 3, 0.5f, false},
        FieldCase{"NextToTheSpans", 4, 0.5f, true}, FieldCase{"ThreeCellsAway", 2, 1.3f, false},
        // Symmetric outlines: the two ways round the hull tie (the pentagon before its last
        // triangle).
        FieldCase{"Hexagon", 8, 1.3f, true, {2, 0, 0, 2, 2, 4, 4, 4, 6, 2, 4, 0}},
        FieldCase{"Pentagon", 8, 1.3f, true, {3, 0, 5, 1, 5, 5, 1, 5, 1, 1}}),
    [](const testing::TestParamInfo<FieldCase>& p) { return std::string(p.param.name); });

}  // namespace
