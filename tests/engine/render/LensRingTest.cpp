#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/render/LensRing.h"

namespace {

namespace render = engine::render;

bool InTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    auto side = [](glm::vec2 u, glm::vec2 v, glm::vec2 w) {
        return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x);
    };
    // Points on a shared edge belong to both neighbours, within rounding.
    constexpr float kEdge = 1e-5f;
    float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    bool neg = d1 < -kEdge || d2 < -kEdge || d3 < -kEdge;
    bool pos = d1 > kEdge || d2 > kEdge || d3 > kEdge;
    return !(neg && pos);
}

int Covers(const std::vector<glm::vec2>& tris, glm::vec2 p) {
    int n = 0;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
        n += InTriangle(p, tris[i], tris[i + 1], tris[i + 2]) ? 1 : 0;
    return n;
}

// A gap in the ring would show the untinted scene through the scope's rim; a ring reaching into
// the middle would tint what the player aims at.
TEST(LensRingTest, TintsEveryPointOfTheRimAndNoneOfTheMiddle) {
    render::LensRing ring;
    ring.segments = 24;
    auto tris = render::LensRingTriangles(ring);
    ASSERT_EQ(tris.size(), 24u * 6);
    float clearInside = ring.inner * std::cos(std::numbers::pi_v<float> / 24.0f);
    for (int a = 0; a < 360; a += 7) {
        float t = static_cast<float>(a) * std::numbers::pi_v<float> / 180.0f;
        glm::vec2 dir(std::cos(t), std::sin(t));
        for (float r : {ring.inner + 1e-3f, 0.86f, 1.5f, 2.04f, ring.outer - 1e-3f})
            EXPECT_GE(Covers(tris, dir * r), 1) << "gap at " << a << " degrees, radius " << r;
        for (float r : {0.0f, 0.3f, clearInside - 1e-3f})
            EXPECT_EQ(Covers(tris, dir * r), 0) << "tints the middle at " << a << ", " << r;
    }
}

}  // namespace
