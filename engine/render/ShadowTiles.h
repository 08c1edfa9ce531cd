#pragma once
// The parts of the sun's map a set of casters touches, in square tiles of texels. The sampled
// map is the still map with the moving casters drawn over it; to redraw them only the tiles
// they covered (and the tiles where the still map changed) are copied back from the still map,
// and a caster leaving the still map is wiped by drawing the still map again inside its tiles
// only. Copying or drawing the whole map costs a software rasterizer as much as a third of the
// screen; the figures walking the town cover a small part of it.

#include <vector>

#include <glm/glm.hpp>

#include "engine/render/DrawList.h"

namespace engine::render {

struct TexelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TexelRect&) const = default;
    bool Overlaps(const TexelRect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

class ShadowTiles {
  public:
    // A square map of `mapSize` texels in tiles of `tileSize`; `marginTexels` around each
    // footprint cover the rounding of the rasterizer at a shadow's edge.
    ShadowTiles(int mapSize, int tileSize, int marginTexels = 2);

    // The texels under the caster's bounding sphere as the sun sees it (`sunViewProj` is an
    // orthographic view-projection), grown by the margin and clipped to the map; empty (zero
    // width) when it misses the map.
    TexelRect Footprint(const DrawInstance& caster, const glm::mat4& sunViewProj) const;

    void Mark(const DrawInstance& caster, const glm::mat4& sunViewProj);
    void Mark(const ShadowTiles& other);  // of the same size
    void MarkAll();
    void Clear();
    bool Any() const;

    // The marked tiles as few rectangles that do not overlap (each is a call into the driver),
    // merged along rows and then down columns, in texels.
    std::vector<TexelRect> Rects() const;

  private:
    int mapSize_, tileSize_, margin_, tiles_;
    std::vector<bool> marked_;  // row by row
};

}  // namespace engine::render
