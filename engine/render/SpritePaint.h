#pragma once
// Paints a sprite's shapes into pixels: each shape's coverage of a pixel is sampled on a 4×4
// grid (smooth edges), and shapes are laid over one another in order. Empty pixels beside the
// picture carry its colour at alpha 0, so that filtering a scaled picture leaves no dark rim.

#include <cstdint>
#include <vector>

#include "engine/ui/SpriteSheet.h"

namespace engine::render {

// Straight-alpha RGBA, 8 bits a channel, the top row first (as textures are uploaded).
struct SpritePixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at column x, row y counted from the top.
    const std::uint8_t* At(int x, int y) const {
        return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)) *
                                 4;
    }
};

SpritePixels PaintSprite(const SpriteDrawing& sprite);

}  // namespace engine::render
