#include "engine/render/LensRing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::render {

// Eased over the squared distance, as the world's shaders do it per pixel (no square root).
float LensTint(const LensRing& ring, float distance) {
    float inner2 = ring.inner * ring.inner, full2 = ring.full * ring.full;
    float t =
        std::clamp((distance * distance - inner2) / std::max(full2 - inner2, 1e-6f), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

namespace {

// Bands between consecutive radii around the centre (a radius of 0 makes a fan).
std::vector<LensVertex> Bands(const LensRing& ring, const std::vector<float>& radii) {
    int n = std::max(ring.segments, 3);
    float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(n);
    std::vector<LensVertex> out;
    out.reserve(static_cast<std::size_t>(n) * radii.size() * 6);
    for (int i = 0; i < n; ++i) {
        float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        glm::vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
        for (std::size_t r = 0; r + 1 < radii.size(); ++r) {
            float ti = LensTint(ring, radii[r]), to = LensTint(ring, radii[r + 1]);
            LensVertex a{d0 * radii[r], ti}, b{d0 * radii[r + 1], to}, c{d1 * radii[r + 1], to},
                d{d1 * radii[r], ti};
            out.insert(out.end(), {a, b, c});
            if (radii[r] > 0) out.insert(out.end(), {a, c, d});
        }
    }
    return out;
}

// The soft edge in steps, from inner to full.
std::vector<float> EdgeRadii(const LensRing& ring) {
    int steps = std::max(ring.edgeSteps, 1);
    std::vector<float> radii;
    for (int i = 0; i <= steps; ++i)
        radii.push_back(ring.inner + (ring.full - ring.inner) * static_cast<float>(i) /
                                         static_cast<float>(steps));
    return radii;
}

float ChordOut(const LensRing& ring) {
    return 1.0f /
           std::cos(std::numbers::pi_v<float> / static_cast<float>(std::max(ring.segments, 3)));
}

}  // namespace

// Corners sit on the circles, so chords cut inside them; the outermost are pushed out so that
// their chords stay outside the last circle.
std::vector<LensVertex> LensRingTriangles(const LensRing& ring) {
    auto radii = EdgeRadii(ring);
    radii.push_back(ring.outer * ChordOut(ring));
    return Bands(ring, radii);
}

std::vector<LensVertex> LensMiddleTriangles(const LensRing& ring) {
    auto radii = EdgeRadii(ring);
    radii.back() *= ChordOut(ring);
    std::vector<LensVertex> out = Bands(ring, radii);
    // Inside the soft edge: a coarse polygon with its corners on the edge's first circle, and
    // the slivers between its sides and that circle's segments.
    int n = std::max(ring.segments, 3);
    int sides = std::clamp(ring.coreSides, 3, n);
    float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(n);
    auto corner = [&](int i) {
        float a = step * static_cast<float>(i);  // as the bands place it, 2π included
        return LensVertex{glm::vec2(std::cos(a), std::sin(a)) * ring.inner,
                          LensTint(ring, ring.inner)};
    };
    auto cornerOfSide = [&](int k) { return k * n / sides; };
    const LensVertex centre{glm::vec2(0.0f), 0.0f};
    for (int k = 0; k < sides; ++k) {
        int from = cornerOfSide(k), to = cornerOfSide(k + 1);
        out.insert(out.end(), {centre, corner(from), corner(to)});
        for (int i = from + 1; i < to; ++i)
            out.insert(out.end(), {corner(from), corner(i), corner(i + 1)});
    }
    return out;
}

}  // namespace engine::render
