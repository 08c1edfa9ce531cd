#include "engine/nav/SingleSpanField.h"

#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace engine::nav_detail {
namespace {

// Recast's height of the open sky above a column's top span.
constexpr int kSky = 0xffff;

// Neighbour bits in Recast's direction order: -x, +z, +x, -z.
constexpr unsigned char kLinkMinusX = 1, kLinkPlusZ = 2, kLinkPlusX = 4, kLinkMinusZ = 8;

// The erosion's distances for a small radius (threshold at most 4): only whether a distance is
// below the threshold matters, and clamping every distance at the threshold keeps that (each
// step is a minimum of a distance plus a constant, which commutes with the clamp). Clamped, a
// step along a row reaches one cell at most (two steps add 4), so each sweep along a row reads
// only the values before it and every sweep runs on whole rows at once.
constexpr unsigned char kNearThreshold = 4;

void ErodeNear(unsigned char* d, const unsigned char* l, int w, int h, unsigned char cap) {
    std::vector<unsigned char> before(static_cast<std::size_t>(w));
    const auto sweepRow = [&](unsigned char* r, std::ptrdiff_t from) {
        std::copy(r, r + w, before.begin());
        const unsigned char* b = before.data();
        for (int x = 1; x + 1 < w; ++x)
            r[x] = std::min(r[x], static_cast<unsigned char>(b[x + from] + 2));
    };
    for (int z = 1; z + 1 < h; ++z) {
        unsigned char* r = d + static_cast<std::size_t>(z) * w;
        const unsigned char* up = r - w;
        const unsigned char* lr = l + static_cast<std::size_t>(z) * w;
        for (int x = 1; x + 1 < w; ++x) {  // from the row before
            const auto m = std::min(std::min(static_cast<unsigned char>(up[x] + 2), cap),
                                    std::min(static_cast<unsigned char>(up[x + 1] + 3),
                                             static_cast<unsigned char>(up[x - 1] + 3)));
            r[x] = lr[x] == 0xf ? m : 0;
        }
        sweepRow(r, -1);  // along the row
    }
    // Backwards: columns that are not inner are at 0 already and stay there.
    for (int z = h - 2; z >= 1; --z) {
        unsigned char* r = d + static_cast<std::size_t>(z) * w;
        const unsigned char* down = r + w;
        for (int x = 1; x + 1 < w; ++x)
            r[x] = std::min(std::min(r[x], static_cast<unsigned char>(down[x] + 2)),
                            std::min(static_cast<unsigned char>(down[x + 1] + 3),
                                     static_cast<unsigned char>(down[x - 1] + 3)));
        sweepRow(r, 1);
    }
}

// Whether this compiler lays out a compact cell's bit-fields as one word with the span index in
// its low 24 bits and the count above: then a cell is written as that word (a quarter of a
// millisecond of a first mesh build of the town: writing the two fields, even of a cell made
// whole first, reads each cell back).
bool CellIsOneWord() {
    rcCompactCell probe;
    probe.index = 0x123456;
    probe.count = 1;
    std::uint32_t word = 0;
    std::memcpy(&word, &probe, sizeof word);
    return sizeof(rcCompactCell) == sizeof word && word == (0x123456u | 1u << 24);
}

}  // namespace

SingleSpanField::SingleSpanField(int width, int height)
    : width_(width),
      height_(height),
      smin_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      smax_(smin_.size()),
      area_(smin_.size()),
      filled_(smin_.size()) {}

void SingleSpanField::FillAll(unsigned short smin, unsigned short smax, unsigned char area) {
    std::fill(smin_.begin(), smin_.end(), smin);
    std::fill(smax_.begin(), smax_.end(), smax);
    std::fill(area_.begin(), area_.end(), area);
    std::fill(filled_.begin(), filled_.end(), 1);
    allFilled_ = true;
    fillBottom_ = smin;
    fillTop_ = smax;
}

bool SingleSpanField::Add(int x, int z, unsigned short smin, unsigned short smax,
                          unsigned char area, int mergeThreshold) {
    const std::size_t c = static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * width_;
    if (!filled_[c]) {
        filled_[c] = 1;
        smin_[c] = smin, smax_[c] = smax, area_[c] = area;
        return true;
    }
    // Recast merges spans that overlap or touch; anything else becomes a second span.
    if (smin_[c] > smax || smax_[c] < smin) return false;
    const unsigned short top = std::max(smax, smax_[c]);
    if (std::abs(static_cast<int>(top) - static_cast<int>(smax_[c])) <= mergeThreshold)
        area = std::max(area, area_[c]);
    smin_[c] = std::min(smin, smin_[c]);
    smax_[c] = top;
    area_[c] = area;
    return true;
}

bool SingleSpanField::BuildEroded(const rcConfig& cfg, rcCompactHeightfield& chf) const {
    const int w = width_, h = height_;
    const std::size_t n = smin_.size();
    const int walkHeight = cfg.walkableHeight, climb = cfg.walkableClimb;
    if (w < 1 || h < 1 || cfg.width != w || cfg.height != h) return false;

    // Where Recast's filters would look past a column's only span, the rules below hold only
    // when: every column has its span; no gap under a neighbour's span is tall enough to walk
    // (the ledge filter would count a drop there); every floor lies above the grid's base (a
    // neighbour outside the grid is then always a drop); and the sky above every span leaves
    // room to stand; and the climb is not negative. Outside that, Recast builds it.
    int highestBottom = 0, lowestFloor = kSky;
    if (allFilled_) {  // bounds are enough: they can only turn more layouts away
        highestBottom = fillBottom_;
        lowestFloor = fillTop_;
    } else {
        for (std::size_t c = 0; c < n; ++c) {
            if (!filled_[c]) return false;
            highestBottom = std::max(highestBottom, static_cast<int>(smin_[c]));
            if (area_[c] != RC_NULL_AREA)
                lowestFloor = std::min(lowestFloor, static_cast<int>(smax_[c]));
        }
    }
    if (climb < 0 || lowestFloor < 1 || highestBottom - lowestFloor >= walkHeight ||
        walkHeight >= kSky - RC_SPAN_MAX_HEIGHT)
        return false;

    // The filters. Low hanging obstacles: no column has a span below its span. Low height: the
    // sky is always high enough (checked above). Ledges: a walkable span at the grid's edge, or
    // with a neighbour more than a climb below, or whose reachable neighbours differ by more
    // than a climb, is not walkable.
    const unsigned short* top = smax_.data();
    std::vector<unsigned char> area(n, RC_NULL_AREA), level(n, 0);
    for (int z = 1; z + 1 < h; ++z) {  // level with every neighbour: no drop, no slope
        const std::size_t row = static_cast<std::size_t>(z) * w;
        for (std::size_t c = row + 1; c + 1 < row + w; ++c)
            level[c] = (top[c - 1] == top[c]) & (top[c + 1] == top[c]) & (top[c - w] == top[c]) &
                       (top[c + w] == top[c]);
    }
    for (int z = 1; z + 1 < h; ++z) {
        const std::size_t row = static_cast<std::size_t>(z) * w;
        for (std::size_t c = row + 1; c + 1 < row + w; ++c) {
            if (level[c]) {
                area[c] = area_[c];
                continue;
            }
            const int floor = top[c];
            int lowest = kSky, lo = floor, hi = floor;
            for (const int nf :
                 {int{top[c - 1]}, int{top[c + w]}, int{top[c + 1]}, int{top[c - w]}}) {
                const int step = nf - floor;
                lowest = std::min(lowest, step);
                const bool reachable = step <= climb && step >= -climb;
                lo = std::min(lo, reachable ? nf : floor);
                hi = std::max(hi, reachable ? nf : floor);
            }
            area[c] = lowest >= -climb && hi - lo <= climb
                          ? area_[c]
                          : static_cast<unsigned char>(RC_NULL_AREA);
        }
    }

    // The compact build: one span per walkable column, its floor as y and the sky as its
    // height (clamped to 255: every floor is at most RC_SPAN_MAX_HEIGHT, far below the sky);
    // linked to each walkable neighbour that leaves room to pass (255 less the step) and lies
    // within a climb.
    constexpr int kSpanHeight = 0xff;
    const int reach = std::min(climb, kSpanHeight - walkHeight);
    std::vector<unsigned char> pairX(n, 0), pairZ(n, 0);  // c with c + 1, c with c + w
    for (std::size_t c = 0; c + 1 < n; ++c)
        pairX[c] = (area[c] != RC_NULL_AREA) & (area[c + 1] != RC_NULL_AREA) &
                   (std::abs(int{top[c + 1]} - int{top[c]}) <= reach);
    for (std::size_t c = 0; c + w < n; ++c)
        pairZ[c] = (area[c] != RC_NULL_AREA) & (area[c + w] != RC_NULL_AREA) &
                   (std::abs(int{top[c + w]} - int{top[c]}) <= reach);
    std::vector<unsigned char> links(n, 0);
    int spanCount = 0;
    for (std::size_t c = static_cast<std::size_t>(w); c + w < n; ++c) {
        spanCount += area[c] != RC_NULL_AREA;
        links[c] = static_cast<unsigned char>(
            (pairX[c - 1] ? kLinkMinusX : 0) | (pairZ[c] ? kLinkPlusZ : 0) |
            (pairX[c] ? kLinkPlusX : 0) | (pairZ[c - w] ? kLinkMinusZ : 0));
    }

    // The erosion: a chamfer distance (2 along an axis, 3 across) from every span that lacks a
    // walkable neighbour, in Recast's two sweeps; spans nearer than the radius become unwalkable.
    // Recast steps across only through an axis neighbour's link; here every inner span (all
    // four links) steps across freely, which gives the same distances: where that link is
    // missing, the axis neighbour is not inner, so it is at distance 0 and the span at 2
    // already, less than any step across (3). Columns that are not inner stay at 0.
    const auto threshold = static_cast<unsigned char>(cfg.walkableRadius * 2);
    std::vector<unsigned char> dist(n, 0);
    unsigned char* d = dist.data();
    const unsigned char* l = links.data();
    if (threshold <= kNearThreshold) {
        ErodeNear(d, l, w, h, threshold);
    } else {
        const auto near = [](int a, int b, int c, int e) {
            return std::min(std::min(a + 2, b + 2), std::min(c + 3, e + 3));
        };
        for (int z = 1; z + 1 < h; ++z) {
            const std::size_t row = static_cast<std::size_t>(z) * w;
            for (std::size_t c = row + 1; c + 1 < row + w; ++c)  // from the row before
                d[c] = l[c] == 0xf ? static_cast<unsigned char>(std::min(
                                         255, near(d[c - w], d[c - w], d[c - w + 1], d[c - w - 1])))
                                   : 0;
            for (std::size_t c = row + 1; c + 1 < row + w; ++c)  // along the row
                d[c] =
                    static_cast<unsigned char>(std::min(int{d[c]}, l[c] == 0xf ? d[c - 1] + 2 : 0));
        }
        for (int z = h - 2; z >= 1; --z) {
            const std::size_t row = static_cast<std::size_t>(z) * w;
            for (std::size_t c = row + 1; c + 1 < row + w; ++c)
                if (l[c] == 0xf)
                    d[c] = static_cast<unsigned char>(
                        std::min(int{d[c]}, near(d[c + w], d[c + w], d[c + w + 1], d[c + w - 1])));
            for (std::size_t c = row + w - 1; c-- > row + 1;)
                if (l[c] == 0xf)
                    d[c] = static_cast<unsigned char>(std::min(int{d[c]}, d[c + 1] + 2));
        }
    }

    // Fill the compact heightfield as rcBuildCompactHeightfield lays it out.
    auto* cells = static_cast<rcCompactCell*>(rcAlloc(sizeof(rcCompactCell) * n, RC_ALLOC_PERM));
    auto* spans = static_cast<rcCompactSpan*>(
        rcAlloc(sizeof(rcCompactSpan) * static_cast<std::size_t>(spanCount), RC_ALLOC_PERM));
    auto* areas =
        static_cast<unsigned char*>(rcAlloc(static_cast<std::size_t>(spanCount), RC_ALLOC_PERM));
    if (!cells || !spans || !areas) {
        rcFree(cells), rcFree(spans), rcFree(areas);
        return false;
    }
    // A span for each set of links, with Recast's packed connections: only its floor differs
    // from column to column.
    rcCompactSpan spanFor[16];
    for (unsigned int links4 = 0; links4 < 16; ++links4) {
        unsigned int con = 0;
        for (unsigned int dir = 0; dir < 4; ++dir)
            if (!((links4 >> dir) & 1))
                con |= static_cast<unsigned int>(RC_NOT_CONNECTED) << (dir * 6);
        rcCompactSpan& s = spanFor[links4];
        s.y = 0;
        s.reg = 0;
        s.con = con;
        s.h = kSpanHeight;
    }
    static const bool oneWord = CellIsOneWord();
    unsigned int idx = 0;
    for (std::size_t c = 0; c < n; ++c) {
        const bool walkable = area[c] != RC_NULL_AREA;
        if (oneWord) {
            const std::uint32_t word = idx | static_cast<std::uint32_t>(walkable) << 24;
            std::memcpy(&cells[c], &word, sizeof word);
        } else {
            cells[c].index = idx;
            cells[c].count = walkable;
        }
        if (!walkable) continue;
        rcCompactSpan s = spanFor[l[c]];
        s.y = top[c];
        spans[idx] = s;
        areas[idx] = d[c] < threshold ? static_cast<unsigned char>(RC_NULL_AREA) : area[c];
        ++idx;
    }
    chf.width = w;
    chf.height = h;
    chf.spanCount = spanCount;
    chf.walkableHeight = walkHeight;
    chf.walkableClimb = climb;
    chf.maxRegions = 0;
    rcVcopy(chf.bmin, cfg.bmin);
    rcVcopy(chf.bmax, cfg.bmax);
    chf.bmax[1] += static_cast<float>(walkHeight) * cfg.ch;
    chf.cs = cfg.cs;
    chf.ch = cfg.ch;
    chf.cells = cells;
    chf.spans = spans;
    chf.areas = areas;
    return true;
}

}  // namespace engine::nav_detail
