#pragma once
// Engine-internal: Recast's layer partitioning (rcBuildLayerRegions) for a compact heightfield
// of one layer, as SingleSpanField makes it (at most one span per column).
//
// Recast first sweeps the field into monotone regions, then merges every set of connected,
// non-overlapping regions into one layer and drops layers smaller than the minimum area. With one
// span per column nothing overlaps, so each layer is a connected piece of walkable spans, and
// Recast numbers the surviving pieces in the order their first span comes row by row. That
// labelling is computed here directly by a flood fill.

struct rcCompactHeightfield;

namespace engine::nav_detail {

// Sets every span's region and `chf.maxRegions` as rcBuildLayerRegions(ctx, chf, 0,
// minRegionArea) would. False, leaving `chf` untouched, when the field is not of one layer or
// lies outside what this labelling reproduces exactly (several walkable area types, a height
// range a layer may not span, so many pieces that region ids could run out).
bool LabelSingleLayerRegions(rcCompactHeightfield& chf, int minRegionArea);

}  // namespace engine::nav_detail
