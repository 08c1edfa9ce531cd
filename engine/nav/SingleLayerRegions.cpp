#include "engine/nav/SingleLayerRegions.h"

#include <Recast.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine::nav_detail {

bool LabelSingleLayerRegions(rcCompactHeightfield& chf, int minRegionArea) {
    const int w = chf.width, h = chf.height;

    // Runs: walkable spans linked along a row, as Recast's sweep starts them (each run is at
    // most one of its regions); their spans follow each other in the field. Pieces: runs joined
    // where a span is linked to the one before it in the previous row. A piece's root is its
    // first run, which holds its first span row by row. Also the guards: one layer, one
    // walkable area type, the height range.
    struct Run {
        int firstSpan, lastSpan;
    };
    std::vector<Run> runs;
    std::vector<int> parent;
    const auto find = [&parent](int r) {
        while (parent[static_cast<std::size_t>(r)] != r)
            r = parent[static_cast<std::size_t>(r)] =
                parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(r)])];
        return r;
    };
    std::vector<int> above(static_cast<std::size_t>(w), -1), current(above.size(), -1);
    int area = -1, ylo = 0xffff, yhi = 0;
    int joinedRun = -1, joinedAbove = -1;  // the last pair joined: most spans repeat it
    // Read through locals: the stores into the run lists would otherwise make the compiler load
    // the field's arrays again for every span.
    const rcCompactCell* const cells = chf.cells;
    const rcCompactSpan* const spans = chf.spans;
    const unsigned char* const areas = chf.areas;
    for (int z = 0; z < h; ++z) {
        const rcCompactCell* row =
            &cells[static_cast<std::size_t>(z) * static_cast<std::size_t>(w)];
        const int* up = above.data();
        int* here = current.data();
        int run = -1;     // the run of the span at x - 1, if it has one
        int before = -1;  // that span's index
        for (int x = 0; x < w; ++x) {
            const rcCompactCell cell = row[x];
            if (cell.count > 1) return false;
            int next = -1;
            const int i = static_cast<int>(cell.index);
            if (cell.count == 1 && areas[i] != RC_NULL_AREA) {
                if (areas[i] != area) {
                    if (area >= 0) return false;
                    area = areas[i];
                }
                const rcCompactSpan& s = spans[i];
                ylo = std::min(ylo, static_cast<int>(s.y));
                yhi = std::max(yhi, static_cast<int>(s.y));
                // A link never leads out of the grid, so a linked -x neighbour exists (and at
                // x = 0 nothing is linked that way).
                if (rcGetCon(s, 0) != RC_NOT_CONNECTED) next = run;
                if (next >= 0) {
                    if (before + 1 != i) return false;  // the run's spans follow each other
                    runs[static_cast<std::size_t>(next)].lastSpan = i;
                } else {
                    // Spans stored row by row (as a field is built): each run starts past the
                    // last; the regions are written in one pass over the spans below.
                    if (!runs.empty() && i <= runs.back().lastSpan) return false;
                    next = static_cast<int>(runs.size());
                    runs.push_back({i, i});
                    parent.push_back(next);
                }
                const int u = rcGetCon(s, 3) != RC_NOT_CONNECTED ? up[x] : -1;
                if (u >= 0 && (next != joinedRun || u != joinedAbove)) {
                    const int a = find(next), b = find(u);
                    if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
                    joinedRun = next, joinedAbove = u;
                }
                before = i;
            }
            here[x] = next;
            run = next;
        }
        std::swap(above, current);
    }
    // Recast refuses to merge a region into a layer 255 heights tall or more, and region ids
    // must stay below RC_BORDER_REG.
    if (yhi - ylo >= 255 || runs.size() >= RC_BORDER_REG - 1u) return false;

    std::vector<int> piece(runs.size(), -1);  // by run, in the order of the pieces' roots
    std::vector<std::size_t> sizes;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto root = static_cast<std::size_t>(find(static_cast<int>(r)));
        if (piece[root] < 0) {
            piece[root] = static_cast<int>(sizes.size());
            sizes.push_back(0);
        }
        piece[r] = piece[root];
        sizes[static_cast<std::size_t>(piece[r])] +=
            static_cast<std::size_t>(runs[r].lastSpan - runs[r].firstSpan + 1);
    }

    // Pieces below the minimum area lose their region; the rest are numbered from 1 in order.
    std::vector<unsigned short> regionOf(sizes.size(), 0);
    unsigned short next = 0;
    for (std::size_t p = 0; p < sizes.size(); ++p)
        if (sizes[p] >= static_cast<std::size_t>(std::max(minRegionArea, 0))) regionOf[p] = ++next;
    // Runs come in the order of their spans; the spans between them have no region.
    int i = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (; i < runs[r].firstSpan; ++i) chf.spans[i].reg = 0;
        const unsigned short reg = regionOf[static_cast<std::size_t>(piece[r])];
        for (; i <= runs[r].lastSpan; ++i) chf.spans[i].reg = reg;
    }
    for (; i < chf.spanCount; ++i) chf.spans[i].reg = 0;
    chf.borderSize = 0;
    chf.maxRegions = next;
    return true;
}

}  // namespace engine::nav_detail
