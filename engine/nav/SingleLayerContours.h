#pragma once
// Engine-internal: Recast's region contours (rcBuildContours) for a compact heightfield of at
// most one span per column, as SingleSpanField and LabelSingleLayerRegions leave it.
//
// Recast first marks, span by span, which of its four sides border another region, looking each
// neighbour up through the span links: most of its time on a large level. With one span per
// column that marking is a stencil over a grid of region ids. The tracing of each contour, its
// simplification and the merging of holes into their region's outline then follow Recast's own
// rules step by step, so the contour set comes out as rcBuildContours would leave it.

struct rcCompactHeightfield;
struct rcContourSet;

namespace engine::nav_detail {

// Fills `cset` (freshly allocated with rcAllocContourSet) as rcBuildContours(ctx, chf, maxError,
// 0, cset) would. False, leaving `cset` untouched, when a column holds more than one span, the
// field has a border, or a region is a border region.
bool BuildSingleLayerContours(const rcCompactHeightfield& chf, float maxError, rcContourSet& cset);

}  // namespace engine::nav_detail
