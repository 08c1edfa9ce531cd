#include "engine/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/nav/NavInternal.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

constexpr int kMaxPolys = 512;
constexpr int kMaxCorners = 256;
constexpr int kMaxNodes = 2048;
constexpr std::size_t kMaxCachedLayouts = 4;
constexpr unsigned short kWalkFlag = 1;  // the default query filter rejects flag 0

// A source as seen by the builder: kind, then its eight world corners.
using BoxRecord = std::array<float, 25>;

struct Layout {
    NavMeshSettings settings;
    std::vector<BoxRecord> boxes;  // sorted, so that source order does not matter
    bool operator==(const Layout&) const = default;
};

std::uint64_t HashLayout(const Layout& l) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(&l.settings, sizeof l.settings);
    for (auto& r : l.boxes) mix(r.data(), sizeof(float) * r.size());
    return h;
}

struct MeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

struct BuiltMesh {
    Layout layout;
    std::uint64_t hash = 0;
    std::uint64_t lastUse = 0;
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;  // null when nothing was walkable
    std::unique_ptr<dtNavMeshQuery, MeshDeleter> query;
    float bmin[3] = {}, bmax[3] = {};
};

// Triangle soup of the walkable sources, wound so that normals point out of each box.
struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
};

Soup MakeSoup(const Layout& layout) {
    Soup s;
    const float minUpY = std::cos(layout.settings.maxSlope * 3.14159265f / 180.0f);
    // Faces of the corner numbering documented in NavMeshSource::WorldCorners.
    static constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                         {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const BoxRecord& r : layout.boxes) {
        const bool ground = r[0] == 0.0f;
        Vec3 c[8];
        for (int i = 0; i < 8; ++i) c[i] = {r[1 + i * 3], r[2 + i * 3], r[3 + i * 3]};
        if (!ground) continue;  // filled as solid columns, see FillObstacles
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
// box's six face planes).
void FillObstacles(rcContext& ctx, const Layout& layout, rcHeightfield& hf, int mergeThr) {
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
        const int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - hf.bmin[0]) / hf.cs)));
        const int x1 = std::min(hf.width - 1, static_cast<int>((hi[0] - hf.bmin[0]) / hf.cs));
        const int z0 = std::max(0, static_cast<int>(std::floor((lo[2] - hf.bmin[2]) / hf.cs)));
        const int z1 = std::min(hf.height - 1, static_cast<int>((hi[2] - hf.bmin[2]) / hf.cs));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const float px = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * hf.cs;
                const float pz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * hf.cs;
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
                const float sMin = std::floor((ymin - hf.bmin[1]) / hf.ch);
                const float sMax = std::ceil((ymax - hf.bmin[1]) / hf.ch);
                if (sMax < 0) continue;
                const auto clamp = [](float v) {
                    return static_cast<unsigned short>(
                        std::clamp(v, 0.0f, static_cast<float>(RC_SPAN_MAX_HEIGHT)));
                };
                if (clamp(sMin) >= clamp(sMax)) continue;
                rcAddSpan(&ctx, hf, x, z, clamp(sMin), clamp(sMax), RC_NULL_AREA, mergeThr);
            }
    }
}

// A single flat, level, axis-aligned ground box spanning the whole grid (the usual level): every
// cell gets the one span Recast's rasterizer would give it (the clipped polygon of a level
// face keeps its height exactly, so each cell's span is the face's), without clipping the two
// triangles cell by cell. False when the layout is anything else: rasterize it.
bool FillLevelGround(rcContext& ctx, const Layout& layout, const Soup& soup, rcHeightfield& hf,
                     int mergeThr) {
    const BoxRecord* ground = nullptr;
    for (const BoxRecord& r : layout.boxes) {
        if (r[0] != 0.0f) continue;
        if (ground) return false;
        ground = &r;
    }
    if (!ground || soup.areas.size() != 2) return false;  // one face: flat
    const float y = (*ground)[2];
    float lo[2] = {(*ground)[1], (*ground)[3]}, hi[2] = {lo[0], lo[1]};
    for (int i = 0; i < 8; ++i) {
        const float cx = (*ground)[1 + i * 3], cy = (*ground)[2 + i * 3], cz = (*ground)[3 + i * 3];
        if (cy != y) return false;
        lo[0] = std::min(lo[0], cx), hi[0] = std::max(hi[0], cx);
        lo[1] = std::min(lo[1], cz), hi[1] = std::max(hi[1], cz);
    }
    for (int i = 0; i < 8; ++i) {
        const float cx = (*ground)[1 + i * 3], cz = (*ground)[3 + i * 3];
        if ((cx != lo[0] && cx != hi[0]) || (cz != lo[1] && cz != hi[1])) return false;
    }
    if (lo[0] != hf.bmin[0] || hi[0] != hf.bmax[0] || lo[1] != hf.bmin[2] || hi[1] != hf.bmax[2])
        return false;
    // The rasterizer's own arithmetic for a span at height y.
    const float ich = 1.0f / hf.ch;
    const float by = hf.bmax[1] - hf.bmin[1];
    float smin = y - hf.bmin[1], smax = smin;
    if (smax < 0.0f || smin > by) return true;
    if (smin < 0.0f) smin = 0;
    if (smax > by) smax = by;
    const auto ismin = static_cast<unsigned short>(std::clamp(
        static_cast<int>(std::floor(smin * ich)), 0, static_cast<int>(RC_SPAN_MAX_HEIGHT)));
    const auto ismax = static_cast<unsigned short>(
        std::clamp(static_cast<int>(std::ceil(smax * ich)), static_cast<int>(ismin) + 1,
                   static_cast<int>(RC_SPAN_MAX_HEIGHT)));
    for (int z = 0; z < hf.height; ++z)
        for (int x = 0; x < hf.width; ++x)
            if (!rcAddSpan(&ctx, hf, x, z, ismin, ismax, soup.areas[0], mergeThr)) return false;
    return true;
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

// Runs Recast over the layout; fills entry.mesh/query, or leaves them null when nothing is
// walkable.
void Build(BuiltMesh& entry) {
    const NavMeshSettings& st = entry.layout.settings;
    Soup soup = MakeSoup(entry.layout);
    const int nv = static_cast<int>(soup.verts.size() / 3);
    const int nt = static_cast<int>(soup.areas.size());
    if (nt == 0) return;

    rcConfig cfg{};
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

    rcContext ctx(false);
    RcPtr<rcHeightfield> hf(rcAllocHeightfield());
    if (!hf ||
        !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return;
    if (!FillLevelGround(ctx, entry.layout, soup, *hf, cfg.walkableClimb) &&
        !rcRasterizeTriangles(&ctx, soup.verts.data(), nv, soup.tris.data(), soup.areas.data(), nt,
                              *hf, cfg.walkableClimb))
        return;
    FillObstacles(ctx, entry.layout, *hf, cfg.walkableClimb);
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return;
    hf.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return;
    // Layer partitioning: nearly the build speed of monotone, without its long thin polygons,
    // and about 2.5x fewer polygons than watershed on a town (so faster path searches).
    if (!rcBuildLayerRegions(&ctx, *chf, 0, cfg.minRegionArea)) return;

    RcPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return;
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return;
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh))
        return;
    if (pmesh->npolys == 0) return;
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
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return;
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return;
    }
    std::unique_ptr<dtNavMeshQuery, MeshDeleter> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kMaxNodes))) return;
    rcVcopy(entry.bmin, pmesh->bmin);
    rcVcopy(entry.bmax, pmesh->bmax);
    entry.mesh = std::move(mesh);
    entry.query = std::move(query);
}

class NavService {
  public:
    NavService() {
        filter_.setIncludeFlags(0xffff);
        filter_.setExcludeFlags(0);
    }

    std::vector<NavMeshSource*> sources;
    std::vector<NavMeshAgent*> agents_;
    bool dirty = true;
    NavMeshSettings settings;
    int buildCount = 0;

    const dtQueryFilter& filter() const { return filter_; }

    BuiltMesh* Current() {
        if (dirty) Refresh();
        return current_ && current_->query ? current_ : nullptr;
    }

    void ClearCache() {
        current_ = nullptr;
        cache_.clear();
        dirty = true;
    }

  private:
    void Refresh() {
        dirty = false;
        Layout layout{settings, {}};
        layout.boxes.reserve(sources.size());
        for (NavMeshSource* s : sources) {
            BoxRecord r{};
            r[0] = s->kind == NavMeshSourceKind::Ground ? 0.0f : 1.0f;
            Vec3 c[8];
            s->WorldCorners(c);
            for (int i = 0; i < 8; ++i) {
                r[1 + i * 3] = c[i].x;
                r[2 + i * 3] = c[i].y;
                r[3 + i * 3] = c[i].z;
            }
            layout.boxes.push_back(r);
        }
        std::sort(layout.boxes.begin(), layout.boxes.end());
        const std::uint64_t hash = HashLayout(layout);
        if (current_ && current_->hash == hash && current_->layout == layout) return;
        for (auto& e : cache_)
            if (e->hash == hash && e->layout == layout) {
                current_ = e.get();
                current_->lastUse = ++clock_;
                return;
            }
        current_ = nullptr;
        if (layout.boxes.empty()) return;
        auto entry = std::make_unique<BuiltMesh>();
        entry->layout = std::move(layout);
        entry->hash = hash;
        entry->lastUse = ++clock_;
        Build(*entry);
        ++buildCount;
        current_ = entry.get();
        cache_.push_back(std::move(entry));
        if (cache_.size() > kMaxCachedLayouts) {
            auto oldest = std::min_element(cache_.begin(), cache_.end(), [](auto& a, auto& b) {
                return a->lastUse < b->lastUse;
            });
            cache_.erase(oldest);  // never the current one: it was used last
        }
    }

    dtQueryFilter filter_;
    std::vector<std::unique_ptr<BuiltMesh>> cache_;
    BuiltMesh* current_ = nullptr;
    std::uint64_t clock_ = 0;
};

// Leaked on purpose: scene objects may still disable themselves during process exit.
NavService& Service() {
    static NavService* s = new NavService();
    return *s;
}

// Detour returns the nearest point of any polygon whose bounds touch the search box, which can
// lie outside the box; such points do not count as found.
bool WithinBox(const float* p, const float* center, const float* half) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(p[i] - center[i]) > half[i] + 1e-4f) return false;
    return true;
}

void ToF(Vec3 v, float* f) {
    f[0] = v.x;
    f[1] = v.y;
    f[2] = v.z;
}

}  // namespace

float NavMeshPath::Length() const {
    float len = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) len += Distance(corners[i - 1], corners[i]);
    return len;
}

bool NavMesh::BuildFromScene() {
    return Service().Current() != nullptr;
}
bool NavMesh::HasMesh() {
    return Service().Current() != nullptr;
}

bool NavMesh::CalculatePath(Vec3 from, Vec3 to, NavMeshPath& path) {
    path.corners.clear();
    path.status = NavMeshPathStatus::PathInvalid;
    NavService& svc = Service();
    BuiltMesh* m = svc.Current();
    if (!m) return false;
    const dtNavMeshQuery& q = *m->query;
    const dtQueryFilter& filter = svc.filter();

    float ext[3], s[3], e[3], sp[3], ep[3];
    ToF(svc.settings.queryExtents, ext);
    ToF(from, s);
    ToF(to, e);
    dtPolyRef startRef = 0, endRef = 0;
    q.findNearestPoly(s, ext, &filter, &startRef, sp);
    if (!startRef || !WithinBox(sp, s, ext)) return false;
    q.findNearestPoly(e, ext, &filter, &endRef, ep);
    if (endRef && !WithinBox(ep, e, ext)) endRef = 0;
    bool reached = endRef != 0;
    if (!endRef) {
        // Target off the mesh: head for the mesh point nearest to it.
        float wide[3];
        for (int i = 0; i < 3; ++i)
            wide[i] =
                (m->bmax[i] - m->bmin[i]) + std::fabs(e[i] - 0.5f * (m->bmin[i] + m->bmax[i]));
        q.findNearestPoly(e, wide, &filter, &endRef, ep);
        if (!endRef) return false;
    }

    dtPolyRef polys[kMaxPolys];
    int npolys = 0;
    dtStatus st = q.findPath(startRef, endRef, sp, ep, &filter, polys, &npolys, kMaxPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    if (polys[npolys - 1] != endRef) {
        reached = false;
        q.closestPointOnPoly(polys[npolys - 1], ep, ep, nullptr);
    }

    float straight[kMaxCorners * 3];
    int count = 0;
    st = q.findStraightPath(sp, ep, polys, npolys, straight, nullptr, nullptr, &count, kMaxCorners,
                            0);
    if (dtStatusFailed(st) || count == 0) return false;
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) reached = false;
    path.corners.resize(static_cast<std::size_t>(count));
    std::memcpy(path.corners.data(), straight, sizeof(float) * 3 * static_cast<std::size_t>(count));
    path.status = reached ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

bool NavMesh::SamplePosition(Vec3 point, float maxDistance, Vec3& hit) {
    NavService& svc = Service();
    BuiltMesh* m = svc.Current();
    if (!m) return false;
    float c[3], ext[3] = {maxDistance, maxDistance, maxDistance}, out[3];
    ToF(point, c);
    dtPolyRef ref = 0;
    m->query->findNearestPoly(c, ext, &svc.filter(), &ref, out);
    if (!ref || !WithinBox(out, c, ext)) return false;
    hit = {out[0], out[1], out[2]};
    return true;
}

void NavMesh::MarkSourcesChanged() {
    Service().dirty = true;
}

void NavMesh::SetSettings(const NavMeshSettings& settings) {
    Service().settings = settings;
    Service().dirty = true;
}

const NavMeshSettings& NavMesh::Settings() {
    return Service().settings;
}
int NavMesh::BuildCount() {
    return Service().buildCount;
}
void NavMesh::ClearCache() {
    Service().ClearCache();
}

void NavMesh::StepAgents(float dt) {
    auto& agents = Service().agents_;
    for (std::size_t i = 0; i < agents.size(); ++i) agents[i]->Step(dt);
}

namespace nav_detail {

void AddSource(NavMeshSource* source) {
    Service().sources.push_back(source);
    Service().dirty = true;
}
void RemoveSource(NavMeshSource* source) {
    std::erase(Service().sources, source);
    Service().dirty = true;
}
void AddAgent(NavMeshAgent* agent) {
    Service().agents_.push_back(agent);
}
void RemoveAgent(NavMeshAgent* agent) {
    std::erase(Service().agents_, agent);
}

dtNavMeshQuery* CurrentQuery() {
    BuiltMesh* m = Service().Current();
    return m ? m->query.get() : nullptr;
}
const dtQueryFilter& Filter() {
    return Service().filter();
}

}  // namespace nav_detail
}  // namespace engine
