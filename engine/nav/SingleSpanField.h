#pragma once
// Engine-internal: Recast's heightfield stages for a grid whose every column holds exactly one
// solid span, as on a level of one flat ground with obstacles standing on it.
//
// Recast keeps spans in per-column linked lists and runs its filters, the compact build and the
// erosion over them generally. With one span per column each of those stages is a plain stencil
// over a grid, computed here with Recast's own rules and integer arithmetic, so the compact
// heightfield comes out field for field as rcFilterLowHangingWalkableObstacles,
// rcFilterLedgeSpans, rcFilterWalkableLowHeightSpans, rcBuildCompactHeightfield and
// rcErodeWalkableArea would leave it. A span that would lie apart from its column's (a second
// span) makes the grid unusable: the caller then builds through Recast.

#include <vector>

struct rcConfig;
struct rcCompactHeightfield;

namespace engine::nav_detail {

class SingleSpanField {
  public:
    SingleSpanField(int width, int height);

    // Gives every column the span [smin, smax] (an empty grid's columns, as rcAddSpan would).
    void FillAll(unsigned short smin, unsigned short smax, unsigned char area);

    // Recast's span insertion (rcAddSpan) for a column that must stay one span: merges the new
    // span into the column's. False when it lies apart from it; the grid is then unusable.
    bool Add(int x, int z, unsigned short smin, unsigned short smax, unsigned char area,
             int mergeThreshold);

    // The filters, the compact build and the erosion by `cfg.walkableRadius`, into `chf`
    // (freshly allocated with rcAllocCompactHeightfield). False, leaving `chf` untouched, when a
    // column is empty or the settings fall outside what this grid reproduces exactly.
    bool BuildEroded(const rcConfig& cfg, rcCompactHeightfield& chf) const;

  private:
    int width_, height_;
    std::vector<unsigned short> smin_, smax_;
    std::vector<unsigned char> area_;
    std::vector<unsigned char> filled_;
    // Set by FillAll: every column has a span, none starts above `fillBottom_` (merging only
    // lowers a bottom) and none ends below `fillTop_` (merging only raises a top).
    bool allFilled_ = false;
    unsigned short fillBottom_ = 0, fillTop_ = 0;
};

}  // namespace engine::nav_detail
