/*
 * Keeps, between frames, the tiles where the sampled map differs from the still map. Wipes or
 * StillDrawnWhole adds the still map's changes, and Restore, called after them, turns the tiles
 * into copy rectangles and starts again with the moving casters.
 */
#include "engine/render/ShadowMapPlan.h"

namespace engine::render {

ShadowMapPlan::ShadowMapPlan(int mapSize, int tileSize, int marginTexels)
    : drawn_(mapSize, tileSize, marginTexels), scratch_(mapSize, tileSize, marginTexels) {}

std::vector<ShadowWipe> ShadowMapPlan::Wipes(const ShadowSplit& split,
                                             const glm::mat4& sunViewProj) {
    std::vector<ShadowWipe> out;
    if (split.rebake) return out;
    scratch_.Clear();
    for (const auto& d : split.unbaked) scratch_.Mark(d, sunViewProj);
    for (const auto& rect : scratch_.Rects()) {
        ShadowWipe w;
        w.rect = rect;
        for (const auto& d : split.still)
            if (scratch_.Footprint(d, sunViewProj).Overlaps(rect)) w.casters.push_back(d);
        out.push_back(std::move(w));
    }
    // Marked after the rectangles were taken: joining casters need no wipe, but their tiles must
    // still be copied.
    for (const auto& d : split.baked) scratch_.Mark(d, sunViewProj);
    drawn_.Mark(scratch_);
    return out;
}

void ShadowMapPlan::StillDrawnWhole() {
    drawn_.MarkAll();
}

std::vector<TexelRect> ShadowMapPlan::Restore(const std::vector<DrawInstance>& moving,
                                              const glm::mat4& sunViewProj) {
    std::vector<TexelRect> out = drawn_.Rects();
    // Once the rectangles are copied the maps agree, so only the tiles of `moving` will differ.
    drawn_.Clear();
    for (const auto& d : moving) drawn_.Mark(d, sunViewProj);
    return out;
}

}  // namespace engine::render
