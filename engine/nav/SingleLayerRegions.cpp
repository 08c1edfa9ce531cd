#include "engine/nav/SingleLayerRegions.h"

#include <Recast.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine::nav_detail {

bool LabelSingleLayerRegions(rcCompactHeightfield& chf, int minRegionArea) {
    const int w = chf.width, h = chf.height;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);

    // Runs: walkable spans linked along a row, as Recast's sweep starts them (each run is at
    // most one of its regions). Pieces: runs joined where a span is linked to the one before it
    // in the previous row. A piece's root is its first run, which holds its first span row by
    // row. Also the guards: one layer, one walkable area type, the height range.
    std::vector<int> spanOf(n, -1), runOf(n, -1), parent;
    std::vector<std::size_t> runSize;
    const auto find = [&parent](int r) {
        while (parent[static_cast<std::size_t>(r)] != r)
            r = parent[static_cast<std::size_t>(r)] =
                parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(r)])];
        return r;
    };
    int area = -1, ylo = 0xffff, yhi = 0;
    int joinedRun = -1, joinedAbove = -1;  // the last pair joined: most spans repeat it
    const auto row = static_cast<std::size_t>(w);
    for (std::size_t c = 0; c < n; ++c) {
        const rcCompactCell& cell = chf.cells[c];
        if (cell.count > 1) return false;
        if (cell.count == 0) continue;
        const int i = static_cast<int>(cell.index);
        if (chf.areas[i] == RC_NULL_AREA) continue;
        if (area >= 0 && chf.areas[i] != area) return false;
        area = chf.areas[i];
        spanOf[c] = i;
        const rcCompactSpan& s = chf.spans[i];
        ylo = std::min(ylo, static_cast<int>(s.y));
        yhi = std::max(yhi, static_cast<int>(s.y));
        // A link never leads out of the grid, so a linked -x or -z neighbour exists.
        int run = rcGetCon(s, 0) != RC_NOT_CONNECTED ? runOf[c - 1] : -1;
        if (run < 0) {
            run = static_cast<int>(parent.size());
            parent.push_back(run);
            runSize.push_back(0);
        }
        runOf[c] = run;
        ++runSize[static_cast<std::size_t>(run)];
        const int above = rcGetCon(s, 3) != RC_NOT_CONNECTED ? runOf[c - row] : -1;
        if (above >= 0 && (run != joinedRun || above != joinedAbove)) {
            const int a = find(run), b = find(above);
            if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
            joinedRun = run, joinedAbove = above;
        }
    }
    // Recast refuses to merge a region into a layer 255 heights tall or more, and region ids
    // must stay below RC_BORDER_REG.
    if (yhi - ylo >= 255 || parent.size() >= RC_BORDER_REG - 1u) return false;

    std::vector<int> piece(parent.size(), -1);  // by run, in the order of the pieces' roots
    std::vector<std::size_t> sizes;
    for (std::size_t r = 0; r < parent.size(); ++r) {
        const auto root = static_cast<std::size_t>(find(static_cast<int>(r)));
        if (piece[root] < 0) {
            piece[root] = static_cast<int>(sizes.size());
            sizes.push_back(0);
        }
        piece[r] = piece[root];
        sizes[static_cast<std::size_t>(piece[r])] += runSize[r];
    }

    // Pieces below the minimum area lose their region; the rest are numbered from 1 in order.
    std::vector<unsigned short> regionOf(sizes.size(), 0);
    unsigned short next = 0;
    for (std::size_t p = 0; p < sizes.size(); ++p)
        if (sizes[p] >= static_cast<std::size_t>(std::max(minRegionArea, 0))) regionOf[p] = ++next;
    for (int i = 0; i < chf.spanCount; ++i) chf.spans[i].reg = 0;
    for (std::size_t c = 0; c < n; ++c)
        if (spanOf[c] >= 0)
            chf.spans[spanOf[c]].reg =
                regionOf[static_cast<std::size_t>(piece[static_cast<std::size_t>(runOf[c])])];
    chf.borderSize = 0;
    chf.maxRegions = next;
    return true;
}

}  // namespace engine::nav_detail
