/*
 * Answers path and nearest-point queries on a Detour mesh built on demand from the registered
 * sources. A query asks the one shared NavService for its current mesh; when `dirty` is set, that
 * call gathers the sources into a layout and takes the matching mesh from a small cache, or builds
 * one. Adding or removing a source and changing the settings only raise the flag. CalculatePath
 * then maps both ends onto the mesh, searches a corridor of polygons and pulls it into corners.
 * Nothing is locked, so callers must share one thread.
 */
#include "engine/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/nav/NavInternal.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuild.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

constexpr int kMaxPolys = 512;
constexpr int kMaxCorners = 256;
constexpr int kMaxNodes = 2048;
constexpr std::size_t kMaxCachedLayouts = 4;

using nav_detail::BoxRecord;
using Layout = nav_detail::NavLayout;
using nav_detail::HashLayout;

struct MeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// One cached layout. `query` keeps a plain pointer to `mesh`, so it is declared later and
// destroyed first. An entry whose build gave nothing is cached too, with both null.
struct BuiltMesh {
    Layout layout;
    std::uint64_t hash = 0;
    std::uint64_t lastUse = 0;
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;  // null when nothing was walkable
    std::unique_ptr<dtNavMeshQuery, MeshDeleter> query;
    float bmin[3] = {}, bmax[3] = {};
    // Path ends looked up lately (a pure function of the mesh, the point and the extents):
    // chasers after one townsperson ask for the same point many times a frame.
    struct EndLookup {
        float point[3], ext[3];
        bool found = false, reached = false;
        dtPolyRef ref = 0;
        float at[3];
    };
    std::array<EndLookup, 8> ends{};
    std::size_t endsKept = 0, nextEnd = 0;
};

// Builds the layout's tile; fills entry.mesh/query, or leaves them null when nothing is
// walkable.
void Build(BuiltMesh& entry) {
    nav_detail::NavTile tile = nav_detail::BuildNavTile(entry.layout);
    if (!tile.data) return;
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
    // Until init succeeds the tile still owns the data and frees it on failure; afterwards the
    // flag makes the mesh free it.
    if (!mesh || dtStatusFailed(mesh->init(tile.data.get(), tile.size, DT_TILE_FREE_DATA))) return;
    tile.data.release();  // the mesh owns it now
    std::unique_ptr<dtNavMeshQuery, MeshDeleter> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kMaxNodes))) return;
    std::copy(tile.bmin, tile.bmin + 3, entry.bmin);
    std::copy(tile.bmax, tile.bmax + 3, entry.bmax);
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

    Layout CurrentLayout() const {
        Layout layout{settings, {}};
        layout.boxes.reserve(sources.size());
        for (NavMeshSource* s : sources) {
            BoxRecord r{};
            // Slot 0 tells the builder ground from obstacle; corner i follows at 1 + 3i, so corner
            // 7 fills slots 22 to 24.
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
        // Sorting makes the layout independent of the order in which sources were enabled;
        // otherwise the same level could miss its cached mesh.
        std::sort(layout.boxes.begin(), layout.boxes.end());
        return layout;
    }

    BuiltMesh* Current() {
        if (dirty) Refresh();
        // An entry can exist without a query, when its build found nothing walkable; callers then
        // see the same null as for no sources.
        return current_ && current_->query ? current_ : nullptr;
    }

    void ClearCache() {
        current_ = nullptr;
        cache_.clear();
        dirty = true;
    }

  private:
    void Refresh() {
        // Lowered before the work, so a build that yields nothing is not repeated on each query
        // but only after the next change.
        dirty = false;
        Layout layout = CurrentLayout();
        const std::uint64_t hash = HashLayout(layout);
        // The hash is a quick filter; the full comparison decides, because two layouts may share a
        // hash.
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
        // Exceeded by one at most: with last uses 3, 7, 5, 4 and the new 8, the entry at 3 goes.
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

namespace {
// The mesh point a path to `e` ends at: on the polygon under it, else the nearest reachable.
const BuiltMesh::EndLookup& FindEnd(BuiltMesh& m, const dtNavMeshQuery& q,
                                    const dtQueryFilter& filter, const float* e, const float* ext) {
    // Keys are compared bit by bit, so a target that moved at all misses. The returned reference
    // points into the ring and lasts until its slot is reused.
    for (std::size_t i = 0; i < m.endsKept; ++i) {
        const BuiltMesh::EndLookup& k = m.ends[i];
        if (std::memcmp(k.point, e, sizeof k.point) == 0 &&
            std::memcmp(k.ext, ext, sizeof k.ext) == 0)
            return k;
    }
    BuiltMesh::EndLookup& k = m.ends[m.nextEnd];
    m.nextEnd = (m.nextEnd + 1) % m.ends.size();
    // Counts up to the ring's size and stays there: three misses leave 3 kept, the eighth wraps
    // nextEnd to 0 and keeps 8, the ninth overwrites slot 0.
    m.endsKept = std::max(m.endsKept, m.nextEnd == 0 ? m.ends.size() : m.nextEnd);
    std::copy(e, e + 3, k.point);
    std::copy(ext, ext + 3, k.ext);
    dtPolyRef ref = 0;
    q.findNearestPoly(e, ext, &filter, &ref, k.at);
    if (ref && !WithinBox(k.at, e, ext)) ref = 0;
    // Set before the wide search, so an end found only there makes the path partial.
    k.reached = ref != 0;
    if (!ref) {
        // Target off the mesh: head for the mesh point nearest to it.
        float wide[3];
        // Wide enough to cover the mesh from anywhere: with x bounds 0 to 40 and e at 50, the half
        // size is 40 + 30 = 70, reaching from -20 to 120.
        for (int i = 0; i < 3; ++i)
            wide[i] = (m.bmax[i] - m.bmin[i]) + std::fabs(e[i] - 0.5f * (m.bmin[i] + m.bmax[i]));
        q.findNearestPoly(e, wide, &filter, &ref, k.at);
    }
    k.ref = ref;
    k.found = ref != 0;
    return k;
}
}  // namespace

bool NavMesh::CalculatePath(Vec3 from, Vec3 to, NavMeshPath& path) {
    // Reset first, so each early return below leaves an invalid path without corners.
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
    const BuiltMesh::EndLookup& end = FindEnd(*m, q, filter, e, ext);
    if (!end.found) return false;
    endRef = end.ref;
    std::copy(end.at, end.at + 3, ep);
    bool reached = end.reached;

    dtPolyRef polys[kMaxPolys];
    int npolys = 0;
    dtStatus st = q.findPath(startRef, endRef, sp, ep, &filter, polys, &npolys, kMaxPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    // When the target cannot be reached, Detour's corridor ends at the polygon it found closest to
    // it; the end point moves onto that polygon.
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
    // Relies on Vec3 being exactly three packed floats in x, y, z order.
    std::memcpy(path.corners.data(), straight, sizeof(float) * 3 * static_cast<std::size_t>(count));
    path.status = reached ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

bool NavMesh::SamplePosition(Vec3 point, float maxDistance, Vec3& hit) {
    NavService& svc = Service();
    BuiltMesh* m = svc.Current();
    if (!m) return false;
    // The limit is a box, not a sphere: with maxDistance 5 a hit may lie up to about 8.66 away, at
    // a corner.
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
    // The whole struct is part of the layout, so even new query extents alone lead to another
    // build unless that layout is cached.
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

// The pointer belongs to a cache entry and dies when that is evicted or the cache is cleared;
// fetch it again rather than keep it.
dtNavMeshQuery* CurrentQuery() {
    BuiltMesh* m = Service().Current();
    return m ? m->query.get() : nullptr;
}
const dtQueryFilter& Filter() {
    return Service().filter();
}
NavLayout CurrentLayout() {
    return Service().CurrentLayout();
}

}  // namespace nav_detail
}  // namespace engine
