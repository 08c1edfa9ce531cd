#include "engine/nav/SingleLayerContours.h"

#include <Recast.h>
#include <RecastAlloc.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace engine::nav_detail {
namespace {

// Columns the side marking takes at a time.
constexpr int kGroup = 8;

// Points of a contour as Recast keeps them: x, y, z and a word of flags and neighbour region.
using Points = std::vector<int>;

int Prev(int i, int n) {
    return i - 1 >= 0 ? i - 1 : n - 1;
}
int Next(int i, int n) {
    return i + 1 < n ? i + 1 : 0;
}

const rcCompactSpan& Neighbour(const rcCompactHeightfield& chf, int x, int z,
                               const rcCompactSpan& s, int dir, int& index) {
    const int ax = x + rcGetDirOffsetX(dir), az = z + rcGetDirOffsetY(dir);
    index = static_cast<int>(chf.cells[ax + az * chf.width].index) + rcGetCon(s, dir);
    return chf.spans[index];
}

// The height of the corner after side `dir` of span i: the highest of the (up to) four spans
// around it. Recast also marks corners between border regions for removal; a field without
// border regions has none.
int CornerHeight(const rcCompactHeightfield& chf, int x, int z, int i, int dir) {
    const rcCompactSpan& s = chf.spans[i];
    int height = s.y;
    const int dirp = (dir + 1) & 0x3;
    int ai = 0;
    // The side neighbour across `first`, then the diagonal one reached from it across `second`.
    auto around = [&](int first, int second) {
        if (rcGetCon(s, first) == RC_NOT_CONNECTED) return;
        const rcCompactSpan& as = Neighbour(chf, x, z, s, first, ai);
        height = std::max(height, static_cast<int>(as.y));
        if (rcGetCon(as, second) == RC_NOT_CONNECTED) return;
        const rcCompactSpan& diagonal =
            Neighbour(chf, x + rcGetDirOffsetX(first), z + rcGetDirOffsetY(first), as, second, ai);
        height = std::max(height, static_cast<int>(diagonal.y));
    };
    around(dir, dirp);
    around(dirp, dir);
    return height;
}

// Recast's walkContour: follows the region's border clockwise from span i, one point per
// bordering side, clearing the sides it visits.
void WalkContour(const rcCompactHeightfield& chf, int x, int z, int i, unsigned char* flags,
                 Points& points) {
    unsigned char dir = 0;
    while ((flags[i] & (1 << dir)) == 0) dir++;
    const unsigned char startDir = dir;
    const int starti = i;
    const unsigned char area = chf.areas[i];
    for (int iter = 1; iter < 40000; ++iter) {  // Recast's limit on one contour's steps
        const rcCompactSpan& s = chf.spans[i];
        if (flags[i] & (1 << dir)) {
            int px = x, pz = z;
            const int py = CornerHeight(chf, x, z, i, dir);
            if (dir == 0) pz++;
            if (dir == 1) px++, pz++;
            if (dir == 2) px++;
            int r = 0;
            if (rcGetCon(s, dir) != RC_NOT_CONNECTED) {
                int ai = 0;
                r = Neighbour(chf, x, z, s, dir, ai).reg;
                if (area != chf.areas[ai]) r |= RC_AREA_BORDER;
            }
            points.insert(points.end(), {px, py, pz, r});
            flags[i] &= static_cast<unsigned char>(~(1 << dir));
            dir = (dir + 1) & 0x3;
        } else {
            if (rcGetCon(s, dir) == RC_NOT_CONNECTED) return;
            int ni = 0;
            Neighbour(chf, x, z, s, dir, ni);
            x += rcGetDirOffsetX(dir);
            z += rcGetDirOffsetY(dir);
            i = ni;
            dir = (dir + 3) & 0x3;
        }
        if (starti == i && startDir == dir) break;
    }
}

float DistSqPtSeg(int x, int z, int px, int pz, int qx, int qz) {
    const auto pqx = static_cast<float>(qx - px);
    const auto pqz = static_cast<float>(qz - pz);
    auto dx = static_cast<float>(x - px);
    auto dz = static_cast<float>(z - pz);
    const float d = pqx * pqx + pqz * pqz;
    float t = pqx * dx + pqz * dz;
    if (d > 0) t /= d;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    dx = static_cast<float>(px) + t * pqx - static_cast<float>(x);
    dz = static_cast<float>(pz) + t * pqz - static_cast<float>(z);
    return dx * dx + dz * dz;
}

// Recast's simplifyContour without edge splitting: the points where the neighbour region or
// the area border changes are kept (or, with no neighbours at all, the lower-left and
// upper-right points); then the farthest raw point of each wall or area-border segment is added
// until every raw point lies within maxError.
void SimplifyContour(const Points& points, Points& simplified, float maxError) {
    const int pn = static_cast<int>(points.size() / 4);
    bool hasConnections = false;
    for (int i = 0; i < pn && !hasConnections; ++i)
        hasConnections = (points[i * 4 + 3] & RC_CONTOUR_REG_MASK) != 0;
    if (hasConnections) {
        for (int i = 0; i < pn; ++i) {
            const int ii = (i + 1) % pn;
            const bool differentRegs = (points[i * 4 + 3] & RC_CONTOUR_REG_MASK) !=
                                       (points[ii * 4 + 3] & RC_CONTOUR_REG_MASK);
            const bool areaBorders =
                (points[i * 4 + 3] & RC_AREA_BORDER) != (points[ii * 4 + 3] & RC_AREA_BORDER);
            if (differentRegs || areaBorders)
                simplified.insert(simplified.end(),
                                  {points[i * 4 + 0], points[i * 4 + 1], points[i * 4 + 2], i});
        }
    }
    if (simplified.empty()) {
        int ll = 0, ur = 0;
        for (int i = 0; i < pn; ++i) {
            const int x = points[i * 4 + 0], z = points[i * 4 + 2];
            if (x < points[ll * 4] || (x == points[ll * 4] && z < points[ll * 4 + 2])) ll = i;
            if (x > points[ur * 4] || (x == points[ur * 4] && z > points[ur * 4 + 2])) ur = i;
        }
        for (const int i : {ll, ur})
            simplified.insert(simplified.end(),
                              {points[i * 4 + 0], points[i * 4 + 1], points[i * 4 + 2], i});
    }

    for (int i = 0; i < static_cast<int>(simplified.size() / 4);) {
        const int ii = (i + 1) % static_cast<int>(simplified.size() / 4);
        int ax = simplified[i * 4 + 0], az = simplified[i * 4 + 2];
        const int ai = simplified[i * 4 + 3];
        int bx = simplified[ii * 4 + 0], bz = simplified[ii * 4 + 2];
        const int bi = simplified[ii * 4 + 3];
        float maxd = 0;
        int maxi = -1;
        int ci, cinc, endi;
        // In lexicographic order, so that both sides of a shared segment agree.
        if (bx > ax || (bx == ax && bz > az)) {
            cinc = 1;
            ci = (ai + cinc) % pn;
            endi = bi;
        } else {
            cinc = pn - 1;
            ci = (bi + cinc) % pn;
            endi = ai;
            std::swap(ax, bx);
            std::swap(az, bz);
        }
        if ((points[ci * 4 + 3] & RC_CONTOUR_REG_MASK) == 0 ||
            (points[ci * 4 + 3] & RC_AREA_BORDER)) {
            while (ci != endi) {
                const float d = DistSqPtSeg(points[ci * 4 + 0], points[ci * 4 + 2], ax, az, bx, bz);
                if (d > maxd) {
                    maxd = d;
                    maxi = ci;
                }
                ci = (ci + cinc) % pn;
            }
        }
        if (maxi != -1 && maxd > maxError * maxError) {
            const int at = (i + 1) * 4;
            simplified.insert(simplified.begin() + at, {points[maxi * 4 + 0], points[maxi * 4 + 1],
                                                        points[maxi * 4 + 2], maxi});
        } else {
            ++i;
        }
    }

    // Each point takes the neighbour region and area border of the raw point after it, and the
    // border-vertex flag of its own (never set without border regions).
    for (int i = 0; i < static_cast<int>(simplified.size() / 4); ++i) {
        const int ai = (simplified[i * 4 + 3] + 1) % pn;
        const int bi = simplified[i * 4 + 3];
        simplified[i * 4 + 3] = (points[ai * 4 + 3] & (RC_CONTOUR_REG_MASK | RC_AREA_BORDER)) |
                                (points[bi * 4 + 3] & RC_BORDER_VERTEX);
    }
}

bool SameXz(const int* a, const int* b) {
    return a[0] == b[0] && a[2] == b[2];
}

// Recast's removeDegenerateSegments: drops a point equal on the xz-plane to the one after it.
void RemoveDegenerateSegments(Points& simplified) {
    int npts = static_cast<int>(simplified.size() / 4);
    for (int i = 0; i < npts; ++i) {
        const int ni = Next(i, npts);
        if (SameXz(&simplified[i * 4], &simplified[ni * 4])) {
            simplified.erase(simplified.begin() + i * 4, simplified.begin() + i * 4 + 4);
            npts--;
        }
    }
}

int AreaOfPolygon2D(const int* verts, int nverts) {
    int area = 0;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
        area += verts[i * 4 + 0] * verts[j * 4 + 2] - verts[j * 4 + 0] * verts[i * 4 + 2];
    return (area + 1) / 2;
}

int Area2(const int* a, const int* b, const int* c) {
    return (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
}
bool Left(const int* a, const int* b, const int* c) {
    return Area2(a, b, c) < 0;
}
bool LeftOn(const int* a, const int* b, const int* c) {
    return Area2(a, b, c) <= 0;
}
bool Collinear(const int* a, const int* b, const int* c) {
    return Area2(a, b, c) == 0;
}

// Whether ab and cd share a point inside both.
bool IntersectProp(const int* a, const int* b, const int* c, const int* d) {
    if (Collinear(a, b, c) || Collinear(a, b, d) || Collinear(c, d, a) || Collinear(c, d, b))
        return false;
    return (Left(a, b, c) != Left(a, b, d)) && (Left(c, d, a) != Left(c, d, b));
}

// Whether c lies on the closed segment ab.
bool Between(const int* a, const int* b, const int* c) {
    if (!Collinear(a, b, c)) return false;
    if (a[0] != b[0]) return (a[0] <= c[0] && c[0] <= b[0]) || (a[0] >= c[0] && c[0] >= b[0]);
    return (a[2] <= c[2] && c[2] <= b[2]) || (a[2] >= c[2] && c[2] >= b[2]);
}

bool Intersect(const int* a, const int* b, const int* c, const int* d) {
    return IntersectProp(a, b, c, d) || Between(a, b, c) || Between(a, b, d) || Between(c, d, a) ||
           Between(c, d, b);
}

// Whether segment d0-d1 crosses an edge of the contour, other than those at vertex i and those
// sharing an end with it.
bool IntersectSegContour(const int* d0, const int* d1, int i, int n, const int* verts) {
    for (int k = 0; k < n; k++) {
        const int k1 = Next(k, n);
        if (i == k || i == k1) continue;
        const int* p0 = &verts[k * 4];
        const int* p1 = &verts[k1 * 4];
        if (SameXz(d0, p0) || SameXz(d1, p0) || SameXz(d0, p1) || SameXz(d1, p1)) continue;
        if (Intersect(d0, d1, p0, p1)) return true;
    }
    return false;
}

bool InCone(int i, int n, const int* verts, const int* pj) {
    const int* pi = &verts[i * 4];
    const int* pi1 = &verts[Next(i, n) * 4];
    const int* pin1 = &verts[Prev(i, n) * 4];
    if (LeftOn(pin1, pi, pi1)) return Left(pi, pj, pin1) && Left(pj, pi, pi1);
    return !(LeftOn(pi, pj, pi1) && LeftOn(pj, pi, pin1));
}

// Recast's mergeContours: a's points from ia round to ia again, then b's from ib round to ib.
bool MergeContours(rcContour& ca, rcContour& cb, int ia, int ib) {
    const int maxVerts = ca.nverts + cb.nverts + 2;
    auto* verts = static_cast<int*>(
        rcAlloc(sizeof(int) * static_cast<std::size_t>(maxVerts) * 4, RC_ALLOC_PERM));
    if (!verts) return false;
    int nv = 0;
    for (int i = 0; i <= ca.nverts; ++i, ++nv)
        std::memcpy(&verts[nv * 4], &ca.verts[((ia + i) % ca.nverts) * 4], sizeof(int) * 4);
    for (int i = 0; i <= cb.nverts; ++i, ++nv)
        std::memcpy(&verts[nv * 4], &cb.verts[((ib + i) % cb.nverts) * 4], sizeof(int) * 4);
    rcFree(ca.verts);
    ca.verts = verts;
    ca.nverts = nv;
    rcFree(cb.verts);
    cb.verts = nullptr;
    cb.nverts = 0;
    return true;
}

struct Hole {
    rcContour* contour;
    int minx, minz, leftmost;
};

struct Diagonal {
    int vert, dist;
};

// Recast's mergeRegionHoles: holes from left to right, each joined to the outline by the
// shortest diagonal from its lowest leftmost vertex (or the next vertex that has one) that
// crosses neither the outline nor a hole still to merge. In the outline test Recast skips the
// edges at the vertex of the i-th diagonal (i counting holes), not the tested one's; kept as
// it is. False where Recast would read a diagonal it never wrote, or write past its list: what
// it does there is not defined.
bool MergeRegionHoles(rcContour& outline, std::vector<Hole>& holes) {
    for (Hole& h : holes) {
        const rcContour& c = *h.contour;
        h.minx = c.verts[0], h.minz = c.verts[2], h.leftmost = 0;
        for (int i = 1; i < c.nverts; i++) {
            const int x = c.verts[i * 4 + 0], z = c.verts[i * 4 + 2];
            if (x < h.minx || (x == h.minx && z < h.minz)) h.minx = x, h.minz = z, h.leftmost = i;
        }
    }
    // Recast sorts with glibc's qsort, a merge sort for arrays this small: stable.
    std::stable_sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) {
        return a.minx != b.minx ? a.minx < b.minx : a.minz < b.minz;
    });
    int maxVerts = outline.nverts;
    for (const Hole& h : holes) maxVerts += h.contour->nverts;
    std::vector<Diagonal> diags(static_cast<std::size_t>(maxVerts));
    int written = 0;  // diagonals ever stored
    const int nholes = static_cast<int>(holes.size());
    for (int i = 0; i < nholes; i++) {
        rcContour* hole = holes[i].contour;
        int index = -1;
        int bestVertex = holes[i].leftmost;
        for (int iter = 0; iter < hole->nverts; iter++) {
            int ndiags = 0;
            const int* corner = &hole->verts[bestVertex * 4];
            for (int j = 0; j < outline.nverts; j++)
                if (InCone(j, outline.nverts, outline.verts, corner)) {
                    if (ndiags == maxVerts) return false;
                    const int dx = outline.verts[j * 4 + 0] - corner[0];
                    const int dz = outline.verts[j * 4 + 2] - corner[2];
                    diags[ndiags++] = {j, dx * dx + dz * dz};
                }
            written = std::max(written, ndiags);
            std::stable_sort(diags.begin(), diags.begin() + ndiags,
                             [](const Diagonal& a, const Diagonal& b) { return a.dist < b.dist; });
            if (ndiags > 0 && i >= written) return false;
            index = -1;
            for (int j = 0; j < ndiags; j++) {
                const int* pt = &outline.verts[diags[j].vert * 4];
                bool intersect =
                    IntersectSegContour(pt, corner, diags[i].vert, outline.nverts, outline.verts);
                for (int k = i; k < nholes && !intersect; k++)
                    intersect |= IntersectSegContour(pt, corner, -1, holes[k].contour->nverts,
                                                     holes[k].contour->verts);
                if (!intersect) {
                    index = diags[j].vert;
                    break;
                }
            }
            if (index != -1) break;
            bestVertex = (bestVertex + 1) % hole->nverts;
        }
        if (index != -1 && !MergeContours(outline, *hole, index, bestVertex)) return false;
    }
    return true;
}

void FreeContours(std::vector<rcContour>& conts) {
    for (rcContour& c : conts) rcFree(c.verts), rcFree(c.rverts);
}

}  // namespace

bool BuildSingleLayerContours(const rcCompactHeightfield& chf, float maxError, rcContourSet& cset) {
    const int w = chf.width, h = chf.height;
    if (chf.borderSize != 0 || w < 1 || h < 1) return false;

    // Region id of each column's span (0 where none, and around the grid), the sides along which
    // it is linked (bit d for direction d), and the guards. Both grids have room past their last
    // row for the stencil below to read whole groups of eight.
    const std::size_t pw = static_cast<std::size_t>(w) + 2;
    const std::size_t padded = pw * (static_cast<std::size_t>(h) + 2) + kGroup;
    std::vector<unsigned short> regionOf(padded, 0);
    std::vector<unsigned char> sides(padded, 0);
    for (int z = 0; z < h; ++z) {
        const rcCompactCell* cells = &chf.cells[static_cast<std::size_t>(z) * w];
        const std::size_t at = (static_cast<std::size_t>(z) + 1) * pw + 1;
        unsigned short* row = &regionOf[at];
        unsigned char* linkedRow = &sides[at];
        for (int x = 0; x < w; ++x) {
            if (cells[x].count > 1) return false;
            if (cells[x].count != 1) continue;
            const rcCompactSpan& sp = chf.spans[cells[x].index];
            row[x] = sp.reg;
            if (row[x] & RC_BORDER_REG) return false;
            const unsigned int con = sp.con;
            linkedRow[x] = static_cast<unsigned char>(
                static_cast<unsigned int>((con & 0x3f) != RC_NOT_CONNECTED) |
                static_cast<unsigned int>(((con >> 6) & 0x3f) != RC_NOT_CONNECTED) << 1 |
                static_cast<unsigned int>(((con >> 12) & 0x3f) != RC_NOT_CONNECTED) << 2 |
                static_cast<unsigned int>(((con >> 18) & 0x3f) != RC_NOT_CONNECTED) << 3);
        }
    }

    // The sides of each region span that do not lead to a linked span of the same region, and
    // the spans (row by row) where a contour may start: those with some sides of each kind.
    // Eight columns at a time; only the spans with a bordering side are written (inside a
    // region all four sides lead on, and the flags start at none).
    std::vector<unsigned char> flags(static_cast<std::size_t>(chf.spanCount), 0);
    std::vector<int> starts;
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi16(0xf);
    const __m128i bit[4] = {_mm_set1_epi16(1), _mm_set1_epi16(2), _mm_set1_epi16(4),
                            _mm_set1_epi16(8)};
    for (int z = 0; z < h; ++z) {
        const rcCompactCell* cells = &chf.cells[static_cast<std::size_t>(z) * w];
        const std::size_t at = (static_cast<std::size_t>(z) + 1) * pw + 1;
        const unsigned short* row = &regionOf[at];
        const unsigned char* linkedRow = &sides[at];
        for (int x = 0; x < w; x += kGroup) {
            const auto load = [](const unsigned short* p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            };
            const __m128i reg = load(row + x);
            // Directions 0..3: -x, +z, +x, -z.
            const __m128i same = _mm_and_si128(
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(linkedRow + x)),
                                  zero),
                _mm_or_si128(
                    _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(load(row + x - 1), reg), bit[0]),
                                 _mm_and_si128(_mm_cmpeq_epi16(load(row + x + pw), reg), bit[1])),
                    _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(load(row + x + 1), reg), bit[2]),
                                 _mm_and_si128(_mm_cmpeq_epi16(load(row + x - pw), reg), bit[3]))));
            // Lanes of a region span with a bordering side.
            const __m128i border = _mm_andnot_si128(
                _mm_or_si128(_mm_cmpeq_epi16(reg, zero), _mm_cmpeq_epi16(same, all)),
                _mm_cmpeq_epi16(zero, zero));
            unsigned int lanes = static_cast<unsigned int>(_mm_movemask_epi8(border));
            if (!lanes) continue;
            alignas(16) unsigned short sameOf[kGroup];
            _mm_store_si128(reinterpret_cast<__m128i*>(sameOf), same);
            for (int k = 0; k < kGroup && x + k < w; ++k) {
                if (!(lanes >> (2 * k) & 1)) continue;
                const unsigned int sm = sameOf[k];
                flags[cells[x + k].index] = static_cast<unsigned char>(sm ^ 0xf);
                if (sm != 0) starts.push_back(x + k + z * w);
            }
        }
    }

    // Trace and simplify each contour from its first span row by row. (A span with every side
    // bordering is a region of its own with no contour; tracing never reaches it.)
    std::vector<rcContour> conts;
    Points points, simplified;
    for (const int c : starts) {
        const int x = c % w, z = c / w;
        const int i = static_cast<int>(chf.cells[c].index);
        if (flags[i] == 0) continue;  // traced already
        points.clear();
        simplified.clear();
        WalkContour(chf, x, z, i, flags.data(), points);
        SimplifyContour(points, simplified, maxError);
        RemoveDegenerateSegments(simplified);
        if (simplified.size() / 4 < 3) continue;
        rcContour cont{};
        cont.nverts = static_cast<int>(simplified.size() / 4);
        cont.nrverts = static_cast<int>(points.size() / 4);
        cont.verts = static_cast<int*>(rcAlloc(sizeof(int) * simplified.size(), RC_ALLOC_PERM));
        cont.rverts = static_cast<int*>(rcAlloc(sizeof(int) * points.size(), RC_ALLOC_PERM));
        if (!cont.verts || !cont.rverts) {
            rcFree(cont.verts), rcFree(cont.rverts);
            FreeContours(conts);
            return false;
        }
        std::copy(simplified.begin(), simplified.end(), cont.verts);
        std::copy(points.begin(), points.end(), cont.rverts);
        cont.reg = chf.spans[i].reg;
        cont.area = chf.areas[i];
        conts.push_back(cont);
    }

    // Holes (wound backwards) join their region's outline.
    std::vector<std::vector<Hole>> holes(static_cast<std::size_t>(chf.maxRegions) + 1);
    std::vector<rcContour*> outlines(holes.size(), nullptr);
    for (rcContour& cont : conts) {
        if (cont.reg >= holes.size()) {
            FreeContours(conts);
            return false;
        }
        if (AreaOfPolygon2D(cont.verts, cont.nverts) < 0)
            holes[cont.reg].push_back({&cont, 0, 0, 0});
        else
            outlines[cont.reg] = &cont;  // Recast keeps the last of several (and logs it)
    }
    for (std::size_t r = 0; r < holes.size(); ++r)
        if (!holes[r].empty() && outlines[r] && !MergeRegionHoles(*outlines[r], holes[r])) {
            FreeContours(conts);
            return false;
        }

    const int count = std::max(static_cast<int>(conts.size()), 1);
    auto* out = static_cast<rcContour*>(
        rcAlloc(sizeof(rcContour) * static_cast<std::size_t>(count), RC_ALLOC_PERM));
    if (!out) {
        FreeContours(conts);
        return false;
    }
    std::copy(conts.begin(), conts.end(), out);
    cset.conts = out;
    cset.nconts = static_cast<int>(conts.size());
    rcVcopy(cset.bmin, chf.bmin);
    rcVcopy(cset.bmax, chf.bmax);
    cset.cs = chf.cs;
    cset.ch = chf.ch;
    cset.width = w;
    cset.height = h;
    cset.borderSize = 0;
    cset.maxError = maxError;
    return true;
}

}  // namespace engine::nav_detail
