/*
 * Turns a list of vector shapes into an 8-bit picture. PaintSprite tests sample points against
 * each shape through Inside, which picks the geometry test for the shape's kind, and blends the
 * covered share onto a float canvas. It then spreads colour into empty neighbours and converts to
 * bytes, turning the rows over. Shapes use pixel units with y pointing up, and the meaning of the
 * numbers in `at` depends on the kind.
 */
#include "engine/render/SpritePaint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::render {
namespace {

constexpr int kSamples = 4;  // per pixel side

// `at` holds left, bottom, width and height. Folding the point into one quadrant leaves a single
// corner circle to test. For 10 by 6 with radius 2, a point 4.5 and 2.5 from the centre gives dx =
// dy = 1.5; 4.5 exceeds 4, so it lies outside the rounding.
bool InRect(const SpriteShape& s, float px, float py) {
    float w = s.at[2], h = s.at[3];
    if (w <= 0 || h <= 0) return false;
    float cx = s.at[0] + w * 0.5f, cy = s.at[1] + h * 0.5f;
    // At most half the shorter side: radius 9 on a 10 by 6 rectangle becomes 3, which gives round
    // ends.
    float r = std::min(s.radius, std::min(w, h) * 0.5f);
    float dx = std::fabs(px - cx) - (w * 0.5f - r);
    float dy = std::fabs(py - cy) - (h * 0.5f - r);
    if (dx > r || dy > r) return false;
    // Negative means beside the straight part of an edge; left as it is, its square would count as
    // distance.
    dx = std::max(dx, 0.0f);
    dy = std::max(dy, 0.0f);
    return dx * dx + dy * dy <= r * r;
}

bool InEllipse(const SpriteShape& s, float px, float py) {
    float rx = s.at[2], ry = s.at[3];
    if (rx <= 0 || ry <= 0) return false;
    float u = (px - s.at[0]) / rx, v = (py - s.at[1]) / ry;
    return u * u + v * v <= 1;
}

float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
    float dx = x1 - x0, dy = y1 - y0;
    float len2 = dx * dx + dy * dy;
    // Clamping to the segment gives lines round ends. A segment of no length is measured from its
    // start point, so it paints a dot.
    float t = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f) : 0;
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

// `at` holds the centre, the radius, and the start and end angles in degrees, counted from +x
// towards +y. A point must lie in the stroke's band around the radius and within the sweep.
bool InArc(const SpriteShape& s, float px, float py) {
    float dx = px - s.at[0], dy = py - s.at[1];
    if (std::fabs(std::hypot(dx, dy) - s.at[2]) > s.width * 0.5f) return false;
    float sweep = s.at[4] - s.at[3];
    if (sweep >= 360 || sweep <= -360) return true;
    float angle = std::atan2(dy, dx) * 180.0f / std::numbers::pi_v<float>;
    // A backward sweep is measured from its end: 90 to 0 covers the same angles as 0 to 90.
    float from = sweep >= 0 ? s.at[3] : s.at[4];
    // Degrees past the start, wrapped into one turn. For an arc from 350 to 370, a point at angle
    // 5 gives 375, then 15, which is within the sweep of 20. The 720 keeps the sum from going
    // negative for starts up to 540.
    float into = std::fmod(angle - from + 720.0f, 360.0f);
    return into <= std::fabs(sweep);
}

// Even-odd rule: each edge crossed by a ray to the right flips the answer, so regions covered
// twice by the outline are holes. The last point joins the first.
bool InPolygon(const SpriteShape& s, float px, float py) {
    bool inside = false;
    std::size_t n = s.at.size() / 2;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        float xi = s.at[2 * i], yi = s.at[2 * i + 1];
        float xj = s.at[2 * j], yj = s.at[2 * j + 1];
        // The strict comparison on both ends counts a shared corner once and skips level edges, so
        // the division never meets yj == yi.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

bool Inside(const SpriteShape& s, float px, float py) {
    switch (s.shape) {
        case ShapeKind::Rect:
            return InRect(s, px, py);
        case ShapeKind::Ellipse:
            return InEllipse(s, px, py);
        case ShapeKind::Line:
            return SegmentDistance(px, py, s.at[0], s.at[1], s.at[2], s.at[3]) <= s.width * 0.5f;
        case ShapeKind::Arc:
            return InArc(s, px, py);
        case ShapeKind::Polygon:
            return InPolygon(s, px, py);
    }
    return false;
}

}  // namespace

// A negative size counts as zero and yields an empty picture. Later shapes cover earlier ones.
SpritePixels PaintSprite(const SpriteDrawing& sprite) {
    const int w = std::max(0, sprite.width), h = std::max(0, sprite.height);
    // Straight colour and alpha per pixel, bottom row first while painting.
    std::vector<Color> canvas(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                              Color{0, 0, 0, 0});
    for (const SpriteShape& s : sprite.shapes) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int hits = 0;
                // Sample points sit at 0.125, 0.375, 0.625 and 0.875 along each side of the pixel.
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += Inside(s, static_cast<float>(x) + (sx + 0.5f) / kSamples,
                                       static_cast<float>(y) + (sy + 0.5f) / kSamples);
                if (!hits) continue;
                // A shape of alpha 0.5 that covers 8 of the 16 points contributes 0.25.
                float a = std::clamp(s.color.a, 0.0f, 1.0f) * static_cast<float>(hits) /
                          (kSamples * kSamples);
                Color& d = canvas[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(x)];
                // Source-over for straight alpha: 0.5 over 0.5 gives 0.75, and the new colour
                // weighs two thirds, the old one a third.
                float outA = a + d.a * (1 - a);
                auto over = [&](float src, float dst) {
                    // Both alphas can be zero when a fully transparent shape hits an empty pixel.
                    return outA > 0 ? (src * a + dst * d.a * (1 - a)) / outA : 0.0f;
                };
                d = {over(s.color.r, d.r), over(s.color.g, d.g), over(s.color.b, d.b), outA};
            }
    }
    // Empty pixels take the colour of the painted ones beside them (alpha stays 0): a scaled
    // picture filters its rim towards its own colour, not towards black.
    std::vector<Color> bled = canvas;
    // Reads `canvas` and writes `bled`, so colour spreads by exactly one pixel instead of running
    // on through pixels just filled.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color& c = bled[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                            static_cast<std::size_t>(x)];
            if (c.a > 0) continue;
            float r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const Color& o =
                        canvas[static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) +
                               static_cast<std::size_t>(nx)];
                    if (o.a <= 0) continue;
                    r += o.r;
                    g += o.g;
                    b += o.b;
                    n += 1;
                }
            // A plain average of the painted neighbours; with none, the pixel stays transparent
            // black.
            if (n > 0) c = {r / n, g / n, b / n, 0};
        }
    canvas = std::move(bled);
    SpritePixels out;
    out.width = w;
    out.height = h;
    out.rgba.resize(canvas.size() * 4);
    auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Turns the picture over for SpritePixels: with h = 4, output row 0 comes from canvas
            // row 3.
            const Color& c =
                canvas[static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) +
                       static_cast<std::size_t>(x)];
            std::uint8_t* p =
                out.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(x)) *
                                      4;
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = byte(c.a);
        }
    return out;
}

}  // namespace engine::render
