#include "engine/nav/NavMeshBuild.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/math/Vec3.h"
#include "engine/nav/FlatDetailMesh.h"
#include "engine/nav/SingleLayerContours.h"
#include "engine/nav/SingleLayerRegions.h"
#include "engine/nav/SingleSpanField.h"

namespace engine::nav_detail {
namespace {

constexpr unsigned short kWalkFlag = 1;  // the default query filter rejects flag 0

// Triangle soup of the walkable sources, wound so that normals point out of each box.
struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
};

Soup MakeSoup(const NavLayout& layout) {
    Soup s;
    const float minUpY = std::cos(layout.settings.maxSlope * 3.14159265f / 180.0f);
    // Faces of the corner numbering documented in NavMeshSource::WorldCorners.
    static constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                         {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const BoxRecord& r : layout.boxes) {
        const bool ground = r[0] == 0.0f;
        Vec3 c[8];
        for (int i = 0; i < 8; ++i) c[i] = {r[1 + i * 3], r[2 + i * 3], r[3 + i * 3]};
        if (!ground) continue;  // filled as solid columns, see ForEachObstacleColumn
        const bool flat = (c[4] - c[0]).SqrLength() < 1e-8f;
        Vec3 mid{};
        for (auto& v : c) mid += v * 0.125f;
        const int base = static_cast<int>(s.verts.size() / 3);
        for (auto& v : c) s.verts.insert(s.verts.end(), {v.x, v.y, v.z});
        for (int f = flat ? 1 : 0; f < (flat ? 2 : 6); ++f) {
            int a = kFaces[f][0], b = kFaces[f][1], cc = kFaces[f][2], d = kFaces[f][3];
            Vec3 n = Cross(c[b] - c[a], c[cc] - c[a]);
            Vec3 out = flat ? Vec3::Up() : (c[a] + c[cc]) * 0.5f - mid;
            if (Dot(n, out) < 0) {
                std::swap(b, d);
                n = -n;
            }
            const float len = n.Length();
            const unsigned char area = (len > 0 && n.y / len > minUpY)
                                           ? static_cast<unsigned char>(RC_WALKABLE_AREA)
                                           : static_cast<unsigned char>(RC_NULL_AREA);
            s.tris.insert(s.tris.end(),
                          {base + a, base + b, base + cc, base + a, base + cc, base + d});
            s.areas.insert(s.areas.end(), {area, area});
        }
    }
    return s;
}

// Rasterizing only an obstacle's faces would leave its inside hollow, with the ground inside
// walkable. Each grid column inside an obstacle gets one solid, unwalkable span instead, from
// its bottom to its top (found by clipping the vertical line at the cell centre against the
// box's six face planes). `add(x, z, smin, smax)` receives each span; false stops.
template <class Add>
bool ForEachObstacleColumn(const NavLayout& layout, const rcConfig& grid, Add&& add) {
    static constexpr int kFaces[6][3] = {{0, 1, 2}, {4, 5, 6}, {0, 1, 5},
                                         {1, 2, 6}, {2, 3, 7}, {3, 0, 4}};
    for (const BoxRecord& r : layout.boxes) {
        if (r[0] == 0.0f) continue;
        Vec3 c[8];
        for (int i = 0; i < 8; ++i) c[i] = {r[1 + i * 3], r[2 + i * 3], r[3 + i * 3]};
        Vec3 mid{};
        for (auto& v : c) mid += v * 0.125f;
        Vec3 n[6];
        float d[6];
        bool solid = true;
        for (int f = 0; f < 6; ++f) {
            const Vec3 a = c[kFaces[f][0]];
            n[f] = Cross(c[kFaces[f][1]] - a, c[kFaces[f][2]] - a);
            if (n[f].SqrLength() < 1e-12f) solid = false;  // flat box: blocks nothing
            if (Dot(n[f], a - mid) < 0) n[f] = -n[f];
            d[f] = Dot(n[f], a);
        }
        if (!solid) continue;
        float lo[3] = {c[0].x, c[0].y, c[0].z}, hi[3] = {c[0].x, c[0].y, c[0].z};
        for (auto& v : c) {
            lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
            lo[2] = std::min(lo[2], v.z), hi[2] = std::max(hi[2], v.z);
        }
        const int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - grid.bmin[0]) / grid.cs)));
        const int x1 = std::min(grid.width - 1, static_cast<int>((hi[0] - grid.bmin[0]) / grid.cs));
        const int z0 = std::max(0, static_cast<int>(std::floor((lo[2] - grid.bmin[2]) / grid.cs)));
        const int z1 =
            std::min(grid.height - 1, static_cast<int>((hi[2] - grid.bmin[2]) / grid.cs));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const float px = grid.bmin[0] + (static_cast<float>(x) + 0.5f) * grid.cs;
                const float pz = grid.bmin[2] + (static_cast<float>(z) + 0.5f) * grid.cs;
                float ymin = -1e30f, ymax = 1e30f;
                bool inside = true;
                for (int f = 0; f < 6 && inside; ++f) {
                    const float rest = d[f] - n[f].x * px - n[f].z * pz;  // n.y * y <= rest
                    if (std::fabs(n[f].y) < 1e-9f)
                        inside = rest >= 0;
                    else if (n[f].y > 0)
                        ymax = std::min(ymax, rest / n[f].y);
                    else
                        ymin = std::max(ymin, rest / n[f].y);
                }
                if (!inside || ymin >= ymax) continue;
                const float sMin = std::floor((ymin - grid.bmin[1]) / grid.ch);
                const float sMax = std::ceil((ymax - grid.bmin[1]) / grid.ch);
                if (sMax < 0) continue;
                const auto clamp = [](float v) {
                    return static_cast<unsigned short>(
                        std::clamp(v, 0.0f, static_cast<float>(RC_SPAN_MAX_HEIGHT)));
                };
                if (clamp(sMin) >= clamp(sMax)) continue;
                if (!add(x, z, clamp(sMin), clamp(sMax))) return false;
            }
    }
    return true;
}

// The span every cell of a level ground gets.
struct GroundSpan {
    unsigned short smin = 0, smax = 0;
    unsigned char area = RC_NULL_AREA;
    bool any = false;  // false: the ground lies outside the grid's height range
};

// A single flat, level, axis-aligned ground box spanning the whole grid (the usual level): every
// cell gets the one span Recast's rasterizer would give it (the clipped polygon of a level
// face keeps its height exactly, so each cell's span is the face's), without clipping the two
// triangles cell by cell. Nothing when the layout is anything else: rasterize it.
std::optional<GroundSpan> LevelGroundSpan(const NavLayout& layout, const Soup& soup,
                                          const rcConfig& grid) {
    const BoxRecord* ground = nullptr;
    for (const BoxRecord& r : layout.boxes) {
        if (r[0] != 0.0f) continue;
        if (ground) return std::nullopt;
        ground = &r;
    }
    if (!ground || soup.areas.size() != 2) return std::nullopt;  // one face: flat
    const float y = (*ground)[2];
    float lo[2] = {(*ground)[1], (*ground)[3]}, hi[2] = {lo[0], lo[1]};
    for (int i = 0; i < 8; ++i) {
        const float cx = (*ground)[1 + i * 3], cy = (*ground)[2 + i * 3], cz = (*ground)[3 + i * 3];
        if (cy != y) return std::nullopt;
        lo[0] = std::min(lo[0], cx), hi[0] = std::max(hi[0], cx);
        lo[1] = std::min(lo[1], cz), hi[1] = std::max(hi[1], cz);
    }
    for (int i = 0; i < 8; ++i) {
        const float cx = (*ground)[1 + i * 3], cz = (*ground)[3 + i * 3];
        if ((cx != lo[0] && cx != hi[0]) || (cz != lo[1] && cz != hi[1])) return std::nullopt;
    }
    if (lo[0] != grid.bmin[0] || hi[0] != grid.bmax[0] || lo[1] != grid.bmin[2] ||
        hi[1] != grid.bmax[2])
        return std::nullopt;
    // The rasterizer's own arithmetic for a span at height y.
    GroundSpan g;
    const float ich = 1.0f / grid.ch;
    const float by = grid.bmax[1] - grid.bmin[1];
    float smin = y - grid.bmin[1], smax = smin;
    if (smax < 0.0f || smin > by) return g;
    if (smin < 0.0f) smin = 0;
    if (smax > by) smax = by;
    g.smin = static_cast<unsigned short>(std::clamp(static_cast<int>(std::floor(smin * ich)), 0,
                                                    static_cast<int>(RC_SPAN_MAX_HEIGHT)));
    g.smax = static_cast<unsigned short>(std::clamp(static_cast<int>(std::ceil(smax * ich)),
                                                    static_cast<int>(g.smin) + 1,
                                                    static_cast<int>(RC_SPAN_MAX_HEIGHT)));
    g.area = soup.areas[0];
    g.any = true;
    return g;
}

struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RecastFree>;

// The level ground and its standing obstacles as a grid of one span per column, filtered,
// compacted and eroded. Null when the layout is not of that kind.
RcPtr<rcCompactHeightfield> BuildDirect(const NavLayout& layout, const Soup& soup,
                                        const rcConfig& cfg) {
    const std::optional<GroundSpan> ground = LevelGroundSpan(layout, soup, cfg);
    if (!ground || !ground->any) return nullptr;
    SingleSpanField field(cfg.width, cfg.height);
    field.FillAll(ground->smin, ground->smax, ground->area);
    const bool single = ForEachObstacleColumn(
        layout, cfg, [&](int x, int z, unsigned short smin, unsigned short smax) {
            return field.Add(x, z, smin, smax, RC_NULL_AREA, cfg.walkableClimb);
        });
    if (!single) return nullptr;
    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !field.BuildEroded(cfg, *chf)) return nullptr;
    return chf;
}

// Recast's own stages from the sources to the eroded compact heightfield.
RcPtr<rcCompactHeightfield> BuildThroughRecast(rcContext& ctx, const NavLayout& layout, Soup& soup,
                                               const rcConfig& cfg, BuildPath path) {
    RcPtr<rcHeightfield> hf(rcAllocHeightfield());
    if (!hf ||
        !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return nullptr;
    const std::optional<GroundSpan> ground =
        path == BuildPath::Direct ? LevelGroundSpan(layout, soup, cfg) : std::nullopt;
    if (ground) {
        if (ground->any)
            for (int z = 0; z < hf->height; ++z)
                for (int x = 0; x < hf->width; ++x)
                    if (!rcAddSpan(&ctx, *hf, x, z, ground->smin, ground->smax, ground->area,
                                   cfg.walkableClimb))
                        return nullptr;
    } else if (!rcRasterizeTriangles(&ctx, soup.verts.data(),
                                     static_cast<int>(soup.verts.size() / 3), soup.tris.data(),
                                     soup.areas.data(), static_cast<int>(soup.areas.size()), *hf,
                                     cfg.walkableClimb)) {
        return nullptr;
    }
    ForEachObstacleColumn(layout, cfg, [&](int x, int z, unsigned short smin, unsigned short smax) {
        return rcAddSpan(&ctx, *hf, x, z, smin, smax, RC_NULL_AREA, cfg.walkableClimb);
    });
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return nullptr;
    hf.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
    return chf;
}

}  // namespace

void TileDataFree::operator()(unsigned char* data) const {
    dtFree(data);
}

std::uint64_t HashLayout(const NavLayout& l) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(&l.settings, sizeof l.settings);
    for (auto& r : l.boxes) mix(r.data(), sizeof(float) * r.size());
    return h;
}

namespace {

// The first stages of a build: the eroded compact heightfield with its regions.
struct RegionField {
    rcConfig cfg{};
    RcPtr<rcCompactHeightfield> chf;  // null when nothing is walkable or the build failed
    bool direct = false;              // made from the grid of columns
    bool labelled = false;            // its regions too
};

RegionField BuildRegionField(rcContext& ctx, const NavLayout& layout, BuildPath path) {
    RegionField f;
    const NavMeshSettings& st = layout.settings;
    Soup soup = MakeSoup(layout);
    const int nv = static_cast<int>(soup.verts.size() / 3);
    if (soup.areas.empty()) return f;

    rcConfig& cfg = f.cfg;
    cfg.cs = st.cellSize;
    cfg.ch = st.cellHeight;
    cfg.walkableSlopeAngle = st.maxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(st.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(st.maxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(st.agentRadius / cfg.cs));
    cfg.maxEdgeLen = 0;  // one tile: long edges cost nothing, fewer polygons search faster
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(soup.verts.data(), nv, cfg.bmin, cfg.bmax);
    cfg.bmin[1] -= st.cellHeight;   // keep spans of floors at the very bottom above zero
    cfg.bmax[1] += st.agentHeight;  // room above the highest floor
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    if (path == BuildPath::Direct) f.chf = BuildDirect(layout, soup, cfg);
    f.direct = f.chf != nullptr;
    if (!f.chf) f.chf = BuildThroughRecast(ctx, layout, soup, cfg, path);
    if (!f.chf) return f;
    // Layer partitioning: nearly the build speed of monotone, without its long thin polygons,
    // and about 2.5x fewer polygons than watershed on a town (so faster path searches). A field
    // of one layer gets the same regions from a flood fill.
    f.labelled = f.direct && LabelSingleLayerRegions(*f.chf, cfg.minRegionArea);
    if (!f.labelled && !rcBuildLayerRegions(&ctx, *f.chf, 0, cfg.minRegionArea)) f.chf.reset();
    return f;
}

std::vector<ContourData> Contours(const rcContourSet& cset) {
    std::vector<ContourData> out;
    for (int i = 0; i < cset.nconts; ++i) {
        const rcContour& c = cset.conts[i];
        out.push_back({{c.verts, c.verts + c.nverts * 4},
                       {c.rverts, c.rverts + c.nrverts * 4},
                       c.reg,
                       c.area});
    }
    return out;
}

}  // namespace

ContoursBothWays BuildContoursBothWays(const NavLayout& layout) {
    ContoursBothWays both;
    rcContext ctx(false);
    const RegionField f = BuildRegionField(ctx, layout, BuildPath::Direct);
    if (!f.chf || !f.labelled) return both;
    RcPtr<rcContourSet> grid(rcAllocContourSet()), recast(rcAllocContourSet());
    if (!grid || !recast) return both;
    both.grid = BuildSingleLayerContours(*f.chf, f.cfg.maxSimplificationError, *grid);
    if (!rcBuildContours(&ctx, *f.chf, f.cfg.maxSimplificationError, f.cfg.maxEdgeLen, *recast))
        return both;
    if (both.grid) both.gridContours = Contours(*grid);
    both.recastContours = Contours(*recast);
    return both;
}

NavTile BuildNavTile(const NavLayout& layout, BuildPath path) {
    NavTile tile;
    const NavMeshSettings& st = layout.settings;
    rcContext ctx(false);
    RegionField f = BuildRegionField(ctx, layout, path);
    tile.direct = f.direct;
    if (!f.chf) return tile;
    const rcConfig& cfg = f.cfg;
    RcPtr<rcCompactHeightfield> chf = std::move(f.chf);
    const bool labelled = f.labelled;

    RcPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset) return tile;
    tile.gridContours = labelled && cfg.maxEdgeLen == 0 &&
                        BuildSingleLayerContours(*chf, cfg.maxSimplificationError, *cset);
    if (!tile.gridContours &&
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return tile;
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return tile;
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh) return tile;
    tile.flatDetail =
        path == BuildPath::Direct &&
        BuildFlatDetailMesh(*pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
    if (!tile.flatDetail && !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                                   cfg.detailSampleMaxError, *dmesh))
        return tile;
    if (pmesh->npolys == 0) return tile;
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = st.agentHeight;
    p.walkableRadius = st.agentRadius;
    p.walkableClimb = st.maxClimb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;

    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&p, &data, &tile.size)) {
        tile.size = 0;
        return tile;
    }
    tile.data.reset(data);
    rcVcopy(tile.bmin, pmesh->bmin);
    rcVcopy(tile.bmax, pmesh->bmax);
    return tile;
}

}  // namespace engine::nav_detail
