/*
 * Turns casters into marked tiles of a square map, and marked tiles back into texel rectangles.
 * Mark goes through Footprint to find the tiles a caster touches, and Rects merges what has been
 * marked since the last Clear. Marks only add up, so an owner that wants a fresh set has to clear
 * first.
 */
#include "engine/render/ShadowTiles.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

// The tile count rounds up: 1000 texels in tiles of 64 make 16 per side, the last one 40 texels
// wide. Later members are computed from earlier ones, so their order of declaration matters.
ShadowTiles::ShadowTiles(int mapSize, int tileSize, int marginTexels)
    : mapSize_(std::max(mapSize, 1)),
      tileSize_(std::clamp(tileSize, 1, std::max(mapSize, 1))),
      margin_(std::max(marginTexels, 0)),
      tiles_((mapSize_ + tileSize_ - 1) / tileSize_),
      marked_(static_cast<std::size_t>(tiles_ * tiles_), false) {}

TexelRect ShadowTiles::Footprint(const DrawInstance& d, const glm::mat4& sunViewProj) const {
    // An orthographic view maps a sphere to a circle whose radius is the sphere's times the
    // length of the matrix's row for that axis.
    glm::mat4 rows = glm::transpose(sunViewProj);
    float scaleX = glm::length(glm::vec3(rows[0])), scaleY = glm::length(glm::vec3(rows[1]));
    auto half = 0.5f * static_cast<float>(mapSize_);
    glm::vec4 c = sunViewProj * glm::vec4(d.center, 1.0f);
    float rx = d.radius * scaleX * half + static_cast<float>(margin_);
    float ry = d.radius * scaleY * half + static_cast<float>(margin_);
    // From clip space -1..1 to texels 0..mapSize_; an orthographic view leaves w at 1, so there is
    // no division.
    float cx = (c.x + 1.0f) * half, cy = (c.y + 1.0f) * half;
    auto clip = [this](float v) {
        // Clamped while still a float, because converting a float beyond the range of int is
        // undefined.
        return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(mapSize_)));
    };
    int x0 = clip(std::floor(cx - rx)), x1 = clip(std::ceil(cx + rx));
    int y0 = clip(std::floor(cy - ry)), y1 = clip(std::ceil(cy + ry));
    // A sphere off the map has both edges clamped to the same border, which leaves no width or
    // height.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void ShadowTiles::Mark(const DrawInstance& caster, const glm::mat4& sunViewProj) {
    TexelRect f = Footprint(caster, sunViewProj);
    if (f.width <= 0) return;
    // The last texel covered, not the one after it: x 0 and width 64 with tiles of 64 mark tile 0
    // only.
    int x1 = (f.x + f.width - 1) / tileSize_, y1 = (f.y + f.height - 1) / tileSize_;
    for (int y = f.y / tileSize_; y <= y1; ++y)
        for (int x = f.x / tileSize_; x <= x1; ++x)
            marked_[static_cast<std::size_t>(y * tiles_ + x)] = true;
}

void ShadowTiles::Mark(const ShadowTiles& other) {
    for (std::size_t i = 0; i < marked_.size() && i < other.marked_.size(); ++i)
        if (other.marked_[i]) marked_[i] = true;
}

void ShadowTiles::MarkAll() {
    std::fill(marked_.begin(), marked_.end(), true);
}
void ShadowTiles::Clear() {
    std::fill(marked_.begin(), marked_.end(), false);
}
bool ShadowTiles::Any() const {
    return std::find(marked_.begin(), marked_.end(), true) != marked_.end();
}

std::vector<TexelRect> ShadowTiles::Rects() const {
    // Runs along each row, then a run carried down while the next row has the same one.
    std::vector<TexelRect> out;
    std::vector<TexelRect> open;  // runs of the row above, in tiles, still growing
    // One step past the last row: it has no runs, so the rectangles still open are all written
    // out.
    for (int y = 0; y <= tiles_; ++y) {
        std::vector<TexelRect> row;
        for (int x = 0; y < tiles_ && x < tiles_;) {
            if (!marked_[static_cast<std::size_t>(y * tiles_ + x)]) {
                ++x;
                continue;
            }
            int start = x;
            while (x < tiles_ && marked_[static_cast<std::size_t>(y * tiles_ + x)]) ++x;
            row.push_back({start, y, x - start, 1});
        }
        std::vector<TexelRect> next;
        for (auto r : row) {
            auto same = std::find_if(open.begin(), open.end(), [&](const TexelRect& o) {
                return o.x == r.x && o.width == r.width;
            });
            if (same != open.end()) {
                // The open rectangle keeps its top row and grows by one. Tiles 1 and 2 marked in
                // rows 0 and 1, and tile 1 alone in row 2, give one rectangle of 2 × 2 and one of
                // 1 × 1.
                r = *same;
                ++r.height;
                open.erase(same);
            }
            next.push_back(r);
        }
        // What is left in `open` was not continued by this row, so it is finished.
        out.insert(out.end(), open.begin(), open.end());
        open = std::move(next);
    }
    for (auto& r : out) {
        r.x *= tileSize_;
        r.y *= tileSize_;
        // The last tile may reach past the map, so the size is cut at its edge.
        r.width = std::min(r.width * tileSize_, mapSize_ - r.x);
        r.height = std::min(r.height * tileSize_, mapSize_ - r.y);
    }
    return out;
}

}  // namespace engine::render
