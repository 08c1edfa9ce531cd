#include "engine/nav/SingleLayerRegions.h"

#include <Recast.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine::nav_detail {

bool LabelSingleLayerRegions(rcCompactHeightfield& chf, int minRegionArea) {
    const int w = chf.width, h = chf.height;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);

    // The span of each column (-1: none or unwalkable), and the guards.
    std::vector<int> spanOf(n, -1);
    int area = -1, ylo = 0xffff, yhi = 0;
    std::size_t runs = 0;
    for (std::size_t c = 0; c < n; ++c) {
        const rcCompactCell& cell = chf.cells[c];
        if (cell.count > 1) return false;
        if (cell.count == 0) continue;
        const int i = static_cast<int>(cell.index);
        if (chf.areas[i] == RC_NULL_AREA) continue;
        if (area >= 0 && chf.areas[i] != area) return false;
        area = chf.areas[i];
        spanOf[c] = i;
        ylo = std::min(ylo, static_cast<int>(chf.spans[i].y));
        yhi = std::max(yhi, static_cast<int>(chf.spans[i].y));
        // A run of the sweep starts where the span has no walkable neighbour linked at -x.
        const bool continues = c % static_cast<std::size_t>(w) != 0 &&
                               rcGetCon(chf.spans[i], 0) != RC_NOT_CONNECTED && spanOf[c - 1] >= 0;
        runs += !continues;
    }
    // Recast refuses to merge a region into a layer 255 heights tall or more; each run is at
    // most one region, and region ids must stay below RC_BORDER_REG.
    if (area >= 0 && (yhi - ylo >= 255 || runs >= RC_BORDER_REG - 1)) return false;

    // Pieces in the order of their first span, row by row.
    std::vector<int> piece(n, -1);
    std::vector<std::size_t> sizes, stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (spanOf[start] < 0 || piece[start] >= 0) continue;
        const int id = static_cast<int>(sizes.size());
        std::size_t size = 0;
        piece[start] = id;
        stack.assign(1, start);
        while (!stack.empty()) {
            const std::size_t c = stack.back();
            stack.pop_back();
            ++size;
            const rcCompactSpan& s = chf.spans[spanOf[c]];
            for (int dir = 0; dir < 4; ++dir) {
                if (rcGetCon(s, dir) == RC_NOT_CONNECTED) continue;
                const auto nc =
                    static_cast<std::size_t>(static_cast<std::ptrdiff_t>(c) + rcGetDirOffsetX(dir) +
                                             static_cast<std::ptrdiff_t>(rcGetDirOffsetY(dir)) * w);
                if (spanOf[nc] < 0 || piece[nc] >= 0) continue;
                piece[nc] = id;
                stack.push_back(nc);
            }
        }
        sizes.push_back(size);
    }

    // Pieces below the minimum area lose their region; the rest are numbered from 1 in order.
    std::vector<unsigned short> regionOf(sizes.size(), 0);
    unsigned short next = 0;
    for (std::size_t p = 0; p < sizes.size(); ++p)
        if (sizes[p] >= static_cast<std::size_t>(std::max(minRegionArea, 0))) regionOf[p] = ++next;
    for (int i = 0; i < chf.spanCount; ++i) chf.spans[i].reg = 0;
    for (std::size_t c = 0; c < n; ++c)
        if (spanOf[c] >= 0) chf.spans[spanOf[c]].reg = regionOf[static_cast<std::size_t>(piece[c])];
    chf.borderSize = 0;
    chf.maxRegions = next;
    return true;
}

}  // namespace engine::nav_detail
