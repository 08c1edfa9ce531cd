#include "engine/nav/FlatDetailMesh.h"

#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace engine::nav_detail {
namespace {

constexpr int kMaxPolyVerts = 32;

// Points as Recast's detail builder keeps them: x, y, z floats in a row.
float DistSqPtSeg2d(const float* pt, const float* p, const float* q) {
    const float pqx = q[0] - p[0];
    const float pqz = q[2] - p[2];
    float dx = pt[0] - p[0];
    float dz = pt[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    float t = pqx * dx + pqz * dz;
    if (d > 0) t /= d;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    dx = p[0] + t * pqx - pt[0];
    dz = p[2] + t * pqz - pt[2];
    return dx * dx + dz * dz;
}

// Recast's distancePtSeg (in 3D) for the samples along an edge.
float DistSqPtSeg(const float* pt, const float* p, const float* q) {
    const float pqx = q[0] - p[0], pqy = q[1] - p[1], pqz = q[2] - p[2];
    float dx = pt[0] - p[0], dy = pt[1] - p[1], dz = pt[2] - p[2];
    const float d = pqx * pqx + pqy * pqy + pqz * pqz;
    float t = pqx * dx + pqy * dy + pqz * dz;
    if (d > 0) t /= d;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    dx = p[0] + t * pqx - pt[0];
    dy = p[1] + t * pqy - pt[1];
    dz = p[2] + t * pqz - pt[2];
    return dx * dx + dy * dy + dz * dz;
}

// Signed distance to the polygon's outline: negative inside (Recast's distToPoly).
float DistToPoly(int n, const float* verts, const float* p) {
    float dmin = FLT_MAX;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if ((vi[2] > p[2]) != (vj[2] > p[2]) &&
            p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0])
            inside = !inside;
        dmin = std::min(dmin, DistSqPtSeg2d(p, vj, vi));
    }
    return inside ? -dmin : dmin;
}

float Dist2d(const float* p, const float* q) {
    const float dx = q[0] - p[0], dz = q[2] - p[2];
    return std::sqrt(dx * dx + dz * dz);
}

// The polygon's area of the compact heightfield that Recast samples, and the region the
// polygon was made from.
struct Patch {
    int xmin, zmin, width, height;
    unsigned short region;
    int radius;  // how far Recast looks around an empty cell
};

// Whether Recast's height lookup at (fx, fz) surely finds a height: a cell of the square around
// it (clamped into the patch) that Recast searches holds a span of the polygon's region, whose
// height the patch always holds. (The patch may hold more; those lookups count as misses.)
bool FindsHeight(const rcCompactHeightfield& chf, const Patch& hp, float fx, float fz, float ics) {
    const int ix =
        std::clamp(static_cast<int>(std::floor(fx * ics + 0.01f)) - hp.xmin, 0, hp.width - 1);
    const int iz =
        std::clamp(static_cast<int>(std::floor(fz * ics + 0.01f)) - hp.zmin, 0, hp.height - 1);
    const int r = hp.radius;
    for (int z = std::max(iz - r, 0); z <= std::min(iz + r, hp.height - 1); ++z)
        for (int x = std::max(ix - r, 0); x <= std::min(ix + r, hp.width - 1); ++x) {
            const rcCompactCell& c = chf.cells[(hp.xmin + x) + (hp.zmin + z) * chf.width];
            for (unsigned int i = c.index, ni = c.index + c.count; i < ni; ++i)
                if (chf.spans[i].reg == hp.region) return true;
        }
    return false;
}

// Recast's edge tessellation of the polygon `in` (local coordinates): every sample along every
// edge must find a height, and the samples (all at one height) must stay on their edge.
bool EdgesStayFlat(const rcCompactHeightfield& chf, const Patch& hp, const float* in, int nin,
                   float sampleDist, float sampleMaxError, float y) {
    constexpr int kMaxVerts = 127, kMaxVertsPerEdge = 32;
    const float ics = 1.0f / chf.cs;
    float edge[(kMaxVertsPerEdge + 1) * 3];
    for (int i = 0, j = nin - 1; i < nin; j = i++) {
        const float* vj = &in[j * 3];
        const float* vi = &in[i * 3];
        // Recast orders each edge's ends, so that both polygons along it sample it alike.
        if (std::fabs(vj[0] - vi[0]) < 1e-6f ? vj[2] > vi[2] : vj[0] > vi[0]) std::swap(vj, vi);
        const float dx = vi[0] - vj[0];
        const float dz = vi[2] - vj[2];
        const float d = std::sqrt(dx * dx + dz * dz);
        int nn = 1 + static_cast<int>(std::floor(d / sampleDist));
        if (nn >= kMaxVertsPerEdge) nn = kMaxVertsPerEdge - 1;
        if (nin + nn >= kMaxVerts) nn = kMaxVerts - 1 - nin;
        for (int k = 0; k <= nn; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(nn);
            float* pos = &edge[k * 3];
            pos[0] = vj[0] + dx * u;
            pos[1] = y;
            pos[2] = vj[2] + dz * u;
            if (!FindsHeight(chf, hp, pos[0], pos[2], ics)) return false;
        }
        for (int m = 1; m < nn; ++m)
            if (DistSqPtSeg(&edge[m * 3], &edge[0], &edge[nn * 3]) >
                sampleMaxError * sampleMaxError)
                return false;
    }
    return true;
}

// Every sample Recast takes inside the polygon finds a height (which is then the polygon's).
bool InsideStaysFlat(const rcCompactHeightfield& chf, const Patch& hp, const float* in, int nin,
                     float sampleDist) {
    const float ics = 1.0f / chf.cs;
    float bmin[2] = {in[0], in[2]}, bmax[2] = {in[0], in[2]};
    for (int i = 1; i < nin; ++i) {
        bmin[0] = std::min(bmin[0], in[i * 3]), bmax[0] = std::max(bmax[0], in[i * 3]);
        bmin[1] = std::min(bmin[1], in[i * 3 + 2]), bmax[1] = std::max(bmax[1], in[i * 3 + 2]);
    }
    const int x0 = static_cast<int>(std::floor(bmin[0] / sampleDist));
    const int x1 = static_cast<int>(std::ceil(bmax[0] / sampleDist));
    const int z0 = static_cast<int>(std::floor(bmin[1] / sampleDist));
    const int z1 = static_cast<int>(std::ceil(bmax[1] / sampleDist));
    for (int z = z0; z <= z1; ++z)  // the last row and column too: some versions sample them
        for (int x = x0; x <= x1; ++x) {
            const float pt[3] = {static_cast<float>(x) * sampleDist, 0,
                                 static_cast<float>(z) * sampleDist};
            if (DistToPoly(nin, in, pt) > -sampleDist / 2) continue;
            if (!FindsHeight(chf, hp, pt[0], pt[2], ics)) return false;
        }
    return true;
}

// Recast's triangulation of a hull with no added points (triangulateHull): from the ear of
// shortest perimeter, advancing the side that adds the shorter edges.
void TriangulateHull(const float* verts, const int* hull, int nhull, std::vector<int>& tris) {
    const auto prev = [nhull](int i) { return i - 1 >= 0 ? i - 1 : nhull - 1; };
    const auto next = [nhull](int i) { return i + 1 < nhull ? i + 1 : 0; };
    int start = 0, left = 1, right = nhull - 1;
    float dmin = FLT_MAX;
    for (int i = 0; i < nhull; i++) {
        const int pi = prev(i), ni = next(i);
        const float* pv = &verts[hull[pi] * 3];
        const float* cv = &verts[hull[i] * 3];
        const float* nv = &verts[hull[ni] * 3];
        const float d = Dist2d(pv, cv) + Dist2d(cv, nv) + Dist2d(nv, pv);
        if (d < dmin) {
            start = i, left = ni, right = pi;
            dmin = d;
        }
    }
    tris.insert(tris.end(), {hull[start], hull[left], hull[right]});
    while (next(left) != right) {
        const int nleft = next(left), nright = prev(right);
        const float* cvleft = &verts[hull[left] * 3];
        const float* nvleft = &verts[hull[nleft] * 3];
        const float* cvright = &verts[hull[right] * 3];
        const float* nvright = &verts[hull[nright] * 3];
        const float dleft = Dist2d(cvleft, nvleft) + Dist2d(nvleft, cvright);
        const float dright = Dist2d(cvright, nvright) + Dist2d(cvleft, nvright);
        if (dleft < dright) {
            tris.insert(tris.end(), {hull[left], hull[nleft], hull[right]});
            left = nleft;
        } else {
            tris.insert(tris.end(), {hull[left], hull[nright], hull[right]});
            right = nright;
        }
    }
}

// A triangle edge's boundary flag. Recast versions mark it two ways: the edge runs along the
// hull from one vertex to the next, or both ends lie on one polygon edge (world coordinates).
// Both agree unless a vertex lies on an edge it does not end; -1 then.
int BoundaryFlag(int a, int b, const int* hull, int nhull, const float* world, int nin) {
    bool onHull = false;
    for (int j = nhull - 1, i = 0; i < nhull; j = i++)
        if (a == hull[j] && b == hull[i]) onHull = true;
    constexpr float kThrSqr = 0.001f * 0.001f;
    bool onEdge = false;
    for (int i = 0, j = nin - 1; i < nin; j = i++)
        if (DistSqPtSeg2d(&world[a * 3], &world[j * 3], &world[i * 3]) < kThrSqr &&
            DistSqPtSeg2d(&world[b * 3], &world[j * 3], &world[i * 3]) < kThrSqr)
            onEdge = true;
    return onHull == onEdge ? static_cast<int>(onHull) : -1;
}

}  // namespace

bool BuildFlatDetailMesh(const rcPolyMesh& mesh, const rcCompactHeightfield& chf, float sampleDist,
                         float sampleMaxError, rcPolyMeshDetail& dmesh) {
    if (mesh.nverts == 0 || mesh.npolys == 0 || mesh.borderSize != 0 || chf.borderSize != 0 ||
        mesh.nvp > kMaxPolyVerts || sampleDist <= 0 || sampleMaxError <= 0 || chf.spanCount == 0)
        return false;
    // One height for every span the sampling could read, and every polygon vertex on it.
    const unsigned short level = chf.spans[0].y;
    for (int i = 0; i < chf.spanCount; ++i)
        if (chf.spans[i].y != level) return false;
    for (int i = 0; i < mesh.nverts; ++i)
        if (mesh.verts[i * 3 + 1] != level) return false;

    // Recast's search radius around an empty cell follows the polygons' edge error.
    const int radius = std::max(1, static_cast<int>(std::ceil(mesh.maxEdgeError)));
    const int nvp = mesh.nvp;
    const float cs = mesh.cs, ch = mesh.ch;
    const float* orig = mesh.bmin;
    std::vector<unsigned int> meshes(static_cast<std::size_t>(mesh.npolys) * 4);
    std::vector<float> verts;
    std::vector<unsigned char> tris;
    std::vector<int> polyTris;
    float in[3 * kMaxPolyVerts], world[3 * kMaxPolyVerts];
    int hull[kMaxPolyVerts];
    int nverts = 0, ntris = 0;
    for (int p = 0; p < mesh.npolys; ++p) {
        const unsigned short* poly = &mesh.polys[p * nvp * 2];
        int nin = 0;
        int xmin = chf.width, xmax = 0, zmin = chf.height, zmax = 0;
        for (; nin < nvp && poly[nin] != RC_MESH_NULL_IDX; ++nin) {
            const unsigned short* v = &mesh.verts[poly[nin] * 3];
            in[nin * 3 + 0] = static_cast<float>(v[0]) * cs;
            in[nin * 3 + 1] = static_cast<float>(v[1]) * ch;
            in[nin * 3 + 2] = static_cast<float>(v[2]) * cs;
            xmin = std::min(xmin, int{v[0]}), xmax = std::max(xmax, int{v[0]});
            zmin = std::min(zmin, int{v[2]}), zmax = std::max(zmax, int{v[2]});
        }
        if (nin < 3 || mesh.regs[p] == RC_MULTIPLE_REGS) return false;
        xmin = std::max(0, xmin - 1), xmax = std::min(chf.width, xmax + 1);
        zmin = std::max(0, zmin - 1), zmax = std::min(chf.height, zmax + 1);
        if (xmin >= xmax || zmin >= zmax) return false;
        const Patch hp{xmin, zmin, xmax - xmin, zmax - zmin, mesh.regs[p], radius};
        if (!EdgesStayFlat(chf, hp, in, nin, sampleDist, sampleMaxError, in[1]) ||
            !InsideStaysFlat(chf, hp, in, nin, sampleDist))
            return false;

        // Recast's hull: each edge's first vertex, starting from the last vertex.
        for (int i = 0, j = nin - 1; i < nin; j = i++) hull[i] = j;
        polyTris.clear();
        TriangulateHull(in, hull, nin, polyTris);
        for (int j = 0; j < nin; ++j) {
            world[j * 3 + 0] = in[j * 3 + 0] + orig[0];
            world[j * 3 + 1] = in[j * 3 + 1] + (orig[1] + chf.ch);
            world[j * 3 + 2] = in[j * 3 + 2] + orig[2];
        }
        const int count = static_cast<int>(polyTris.size() / 3);
        meshes[p * 4 + 0] = static_cast<unsigned int>(nverts);
        meshes[p * 4 + 1] = static_cast<unsigned int>(nin);
        meshes[p * 4 + 2] = static_cast<unsigned int>(ntris);
        meshes[p * 4 + 3] = static_cast<unsigned int>(count);
        verts.insert(verts.end(), world, world + nin * 3);
        for (int t = 0; t < count; ++t) {
            const int* tri = &polyTris[t * 3];
            int flags = 0;
            for (int e = 0; e < 3; ++e) {
                const int f = BoundaryFlag(tri[e], tri[(e + 1) % 3], hull, nin, world, nin);
                if (f < 0) return false;
                flags |= f << (e * 2);
            }
            tris.insert(tris.end(),
                        {static_cast<unsigned char>(tri[0]), static_cast<unsigned char>(tri[1]),
                         static_cast<unsigned char>(tri[2]), static_cast<unsigned char>(flags)});
        }
        nverts += nin;
        ntris += count;
    }

    auto* outMeshes =
        static_cast<unsigned int*>(rcAlloc(sizeof(unsigned int) * meshes.size(), RC_ALLOC_PERM));
    auto* outVerts = static_cast<float*>(rcAlloc(sizeof(float) * verts.size(), RC_ALLOC_PERM));
    auto* outTris = static_cast<unsigned char*>(rcAlloc(tris.size(), RC_ALLOC_PERM));
    if (!outMeshes || !outVerts || !outTris) {
        rcFree(outMeshes), rcFree(outVerts), rcFree(outTris);
        return false;
    }
    std::copy(meshes.begin(), meshes.end(), outMeshes);
    std::copy(verts.begin(), verts.end(), outVerts);
    std::copy(tris.begin(), tris.end(), outTris);
    dmesh.meshes = outMeshes;
    dmesh.nmeshes = mesh.npolys;
    dmesh.verts = outVerts;
    dmesh.nverts = nverts;
    dmesh.tris = outTris;
    dmesh.ntris = ntris;
    return true;
}

}  // namespace engine::nav_detail
