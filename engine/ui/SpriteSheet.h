#pragma once
// The pictures of UI images, as designer data: each sprite is a few flat shapes drawn over one
// another in a small canvas, painted by the engine at start-up (there are no image files).
// The file (`sprites.json` in the data folder):
//   {"sprites": [
//     {"name": "portrait", "size": [64, 64], "shapes": [
//        {"shape": "rect", "at": [0, 0, 64, 64], "radius": 10, "color": [0.2, 0.2, 0.25]},
//        {"shape": "ellipse", "at": [32, 0, 24, 18], "part": "shirt", "color": [1, 1, 1]}]},
//     {"name": "portrait_red", "like": "portrait",
//      "parts": [{"part": "shirt", "color": [0.8, 0.2, 0.2]}]}]}
// Coordinates are pixels of the sprite's canvas, origin bottom-left (as UI rectangles), and the
// picture is stretched over the image's rectangle. Shapes and their `at` numbers:
//   rect     x, y, width, height (`radius` rounds the corners)
//   ellipse  centre x, centre y, radius x, radius y
//   line     x0, y0, x1, y1 (`width` pixels wide, round ends)
//   arc      centre x, centre y, radius, from and to in degrees (counter-clockwise from +x),
//            `width` pixels wide
//   polygon  x0, y0, x1, y1, x2, y2, ... (three corners or more; crossing edges fill even-odd)
// A sprite with `like` copies another sprite's canvas and shapes (listed earlier or later) and
// recolours the shapes of the named `parts`; it may add shapes of its own after them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Fields.h"

namespace engine {

enum class ShapeKind { Rect, Ellipse, Line, Arc, Polygon };

struct SpriteShape {
    ShapeKind shape = ShapeKind::Rect;
    std::vector<float> at;
    float radius = 0;  // rect corners
    float width = 1;   // line and arc strokes
    Color color = Color::White();
    std::string part;  // a name for `like` sprites to recolour

    void Reflect(Fields& f);
};

struct SpritePartColor {
    std::string part;
    Color color = Color::White();

    void Reflect(Fields& f);
};

struct SpriteRecord {
    std::string name;
    std::vector<float> size;  // width, height in pixels
    std::string like;
    std::vector<SpritePartColor> parts;
    std::vector<SpriteShape> shapes;

    void Reflect(Fields& f);
};

struct SpriteSheet {
    std::vector<SpriteRecord> sprites;

    void Reflect(Fields& f);
};

// A sprite ready to paint: its own canvas size and every shape, `like` resolved.
struct SpriteDrawing {
    std::string name;
    int width = 0, height = 0;
    std::vector<SpriteShape> shapes;
};

// Largest canvas side: sprites are small pictures, scaled up on screen.
constexpr int kMaxSpriteSide = 256;

// Checks the sheet and resolves `like`; throws DataError naming `file`, the field and the
// reason (a duplicate or empty name, a bad size, the wrong count of `at` numbers, an unknown
// `like` or part, a `like` that leads back to itself).
std::vector<SpriteDrawing> ResolveSprites(const SpriteSheet& sheet, const std::string& file);

// The shipped sprites: `sprites.json` of the data folder, resolved. A data folder without the
// file has no sprites (one log line says so); a broken file throws DataError.
std::vector<SpriteDrawing> LoadSprites();

}  // namespace engine
