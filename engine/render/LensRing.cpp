#include "engine/render/LensRing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::render {

std::vector<glm::vec2> LensRingTriangles(const LensRing& ring) {
    int n = std::max(ring.segments, 3);
    float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(n);
    // Inner corners on the circle: the chords between them cut inside it. Outer corners pushed
    // out so that their chords stay outside the outer circle.
    float outer = ring.outer / std::cos(step * 0.5f);
    std::vector<glm::vec2> out;
    out.reserve(static_cast<std::size_t>(n) * 6);
    for (int i = 0; i < n; ++i) {
        glm::vec2 a(std::cos(step * static_cast<float>(i)), std::sin(step * static_cast<float>(i)));
        glm::vec2 b(std::cos(step * static_cast<float>(i + 1)),
                    std::sin(step * static_cast<float>(i + 1)));
        glm::vec2 ai = a * ring.inner, bi = b * ring.inner, ao = a * outer, bo = b * outer;
        out.insert(out.end(), {ai, ao, bo, ai, bo, bi});
    }
    return out;
}

}  // namespace engine::render
