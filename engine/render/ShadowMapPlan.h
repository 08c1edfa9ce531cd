#pragma once
// Which parts of the sun's two maps a frame draws again. The still map is wiped and drawn again
// from the still casters only inside the tiles of the casters that left it; the sampled map is
// copied back from the still map only where it differs from it: the tiles the moving casters
// were drawn into since the last copy and the tiles where the still map changed. The moving
// casters are then drawn over it whole.

#include <vector>

#include <glm/glm.hpp>

#include "engine/render/ShadowCasters.h"
#include "engine/render/ShadowTiles.h"

namespace engine::render {

struct ShadowWipe {
    TexelRect rect;                     // cleared, then drawn again with
    std::vector<DrawInstance> casters;  // the still casters whose footprint reaches into it
};

class ShadowMapPlan {
  public:
    ShadowMapPlan(int mapSize, int tileSize, int marginTexels = 2);

    // The still map's part of a frame that did not draw it whole: where to wipe the casters
    // that left it. The casters that joined it are drawn over it whole, after the wipes.
    std::vector<ShadowWipe> Wipes(const ShadowSplit& split, const glm::mat4& sunViewProj);
    // The still map was drawn whole: the sampled map differs from it everywhere.
    void StillDrawnWhole();

    // Before `moving` is drawn into the sampled map: the rectangles to copy back from the
    // still map first. Remembers where `moving` goes for the next call.
    std::vector<TexelRect> Restore(const std::vector<DrawInstance>& moving,
                                   const glm::mat4& sunViewProj);

  private:
    ShadowTiles drawn_;  // tiles of the sampled map that differ from the still map
    ShadowTiles scratch_;
};

}  // namespace engine::render
