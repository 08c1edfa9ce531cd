/*
 * Paints each drawing once, packs the pictures into rows on a page 512 pixels wide, and records
 * where each lies. Positions are settled before any pixel is copied, because the page's height is
 * known only after the last row. After construction, lookups read the finished table and change
 * just the set of names already reported.
 */
#include "engine/render/SpriteAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/log/Log.h"

namespace engine::render {
namespace {

constexpr int kPageWidth = 512;
constexpr int kBorder = 1;

struct Placed {
    const SpriteDrawing* sprite;
    SpritePixels pixels;
    int x = 0, y = 0;
};

}  // namespace

SpriteAtlas::SpriteAtlas(const std::vector<SpriteDrawing>& sprites) {
    std::vector<Placed> placed;
    placed.reserve(sprites.size());
    for (const auto& s : sprites) placed.push_back({&s, PaintSprite(s)});
    // Shelves, tallest first: rows of sprites left to right.
    std::vector<Placed*> order;
    for (auto& p : placed) order.push_back(&p);
    // Equal heights keep their input order, so the same list gives the same page.
    std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) {
        return a->pixels.height > b->pixels.height;
    });
    int x = 0, y = 0, shelf = 0;
    for (Placed* p : order) {
        int w = p->pixels.width + 2 * kBorder, h = p->pixels.height + 2 * kBorder;
        // Two pictures 300 and 250 wide take 302 and 252 with borders; 554 exceeds 512, so the
        // second starts a new shelf.
        if (x + w > kPageWidth) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        p->x = x + kBorder;
        p->y = y + kBorder;
        x += w;
        shelf = std::max(shelf, h);
    }
    page_.width = kPageWidth;
    page_.height = std::max(1, y + shelf);
    page_.rgba.assign(static_cast<std::size_t>(page_.width) * page_.height * 4, 0);
    auto at = [&](int px, int py) {
        return page_.rgba.data() +
               (static_cast<std::size_t>(py) * static_cast<std::size_t>(page_.width) +
                static_cast<std::size_t>(px)) *
                   4;
    };
    for (const Placed& p : placed) {
        const SpritePixels& s = p.pixels;
        // An empty picture gets no entry, so Find reports its name as missing; the clamps below
        // also need a size of at least 1.
        if (s.width == 0 || s.height == 0) continue;
        // The picture and its border: border pixels repeat the nearest edge pixel.
        for (int row = -kBorder; row < s.height + kBorder; ++row)
            for (int col = -kBorder; col < s.width + kBorder; ++col) {
                int sx = std::clamp(col, 0, s.width - 1), sy = std::clamp(row, 0, s.height - 1);
                std::memcpy(at(p.x + col, p.y + row), s.At(sx, sy), 4);
            }
        auto fw = static_cast<float>(page_.width), fh = static_cast<float>(page_.height);
        // The coordinates leave the border out. With a repeated name the later sprite's place
        // wins.
        uvs_[p.sprite->name] = {static_cast<float>(p.x) / fw, static_cast<float>(p.y) / fh,
                                static_cast<float>(p.x + s.width) / fw,
                                static_cast<float>(p.y + s.height) / fh};
    }
}

const SpriteUv* SpriteAtlas::Find(const std::string& name) {
    if (auto it = uvs_.find(name); it != uvs_.end()) return &it->second;
    if (reported_.insert(name).second) {
        std::string shown = name;
        // Control characters would garble the log line; the set keeps the name as given.
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        Log::Warning("render: no sprite named \"" + shown +
                     "\" in sprites.json; its images draw as plain rounded rectangles");
    }
    return nullptr;
}

}  // namespace engine::render
