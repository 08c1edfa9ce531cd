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
        int firstSpan, length;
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
    for (int z = 0; z < h; ++z) {
        const rcCompactCell* cells = &chf.cells[static_cast<std::size_t>(z) * w];
        for (int x = 0; x < w; ++x) {
            const rcCompactCell& cell = cells[x];
            if (cell.count > 1) return false;
            int run = -1;
            const int i = static_cast<int>(cell.index);
            if (cell.count == 1 && chf.areas[i] != RC_NULL_AREA) {
                if (area >= 0 && chf.areas[i] != area) return false;
                area = chf.areas[i];
                const rcCompactSpan& s = chf.spans[i];
                ylo = std::min(ylo, static_cast<int>(s.y));
                yhi = std::max(yhi, static_cast<int>(s.y));
                // A link never leads out of the grid, so a linked -x or -z neighbour exists.
                run = rcGetCon(s, 0) != RC_NOT_CONNECTED ? current[static_cast<std::size_t>(x - 1)]
                                                         : -1;
                if (run >= 0 && runs[static_cast<std::size_t>(run)].firstSpan +
                                        runs[static_cast<std::size_t>(run)].length !=
                                    i)
                    return false;
                if (run < 0) {
                    run = static_cast<int>(runs.size());
                    runs.push_back({i, 0});
                    parent.push_back(run);
                }
                ++runs[static_cast<std::size_t>(run)].length;
                const int up =
                    rcGetCon(s, 3) != RC_NOT_CONNECTED ? above[static_cast<std::size_t>(x)] : -1;
                if (up >= 0 && (run != joinedRun || up != joinedAbove)) {
                    const int a = find(run), b = find(up);
                    if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
                    joinedRun = run, joinedAbove = up;
                }
            }
            current[static_cast<std::size_t>(x)] = run;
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
        sizes[static_cast<std::size_t>(piece[r])] += static_cast<std::size_t>(runs[r].length);
    }

    // Pieces below the minimum area lose their region; the rest are numbered from 1 in order.
    std::vector<unsigned short> regionOf(sizes.size(), 0);
    unsigned short next = 0;
    for (std::size_t p = 0; p < sizes.size(); ++p)
        if (sizes[p] >= static_cast<std::size_t>(std::max(minRegionArea, 0))) regionOf[p] = ++next;
    for (int i = 0; i < chf.spanCount; ++i) chf.spans[i].reg = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const unsigned short reg = regionOf[static_cast<std::size_t>(piece[r])];
        rcCompactSpan* s = &chf.spans[runs[r].firstSpan];
        for (int k = 0; k < runs[r].length; ++k) s[k].reg = reg;
    }
    chf.borderSize = 0;
    chf.maxRegions = next;
    return true;
}

}  // namespace engine::nav_detail
