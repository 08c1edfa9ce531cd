#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "engine/render/LensRing.h"

namespace {

namespace render = engine::render;

// The tint the rasterizer would give point p inside triangle abc, if it is inside.
std::optional<float> TintAt(glm::vec2 p, const render::LensVertex& a, const render::LensVertex& b,
                            const render::LensVertex& c) {
    auto side = [](glm::vec2 u, glm::vec2 v, glm::vec2 w) {
        return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x);
    };
    float area = side(a.position, b.position, c.position);
    if (std::abs(area) < 1e-12f) return std::nullopt;
    float wa = side(b.position, c.position, p) / area, wb = side(c.position, a.position, p) / area;
    float wc = 1.0f - wa - wb;
    // Points on a shared edge belong to both neighbours, within rounding.
    constexpr float kEdge = -1e-5f;
    if (wa < kEdge || wb < kEdge || wc < kEdge) return std::nullopt;
    return wa * a.tint + wb * b.tint + wc * c.tint;
}

struct Coverage {
    int triangles = 0;
    float tint = 0;
};

Coverage Cover(const std::vector<render::LensVertex>& tris, glm::vec2 p) {
    Coverage c;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
        if (auto t = TintAt(p, tris[i], tris[i + 1], tris[i + 2])) {
            ++c.triangles;
            c.tint = *t;
        }
    return c;
}

// A gap in the ring would show the untinted scene through the scope's rim; a ring reaching into
// the middle would tint what the player aims at; the soft edge must stay soft.
TEST(LensRingTest, TintsTheRimSmoothlyAndLeavesTheMiddleClear) {
    render::LensRing ring;
    auto tris = render::LensRingTriangles(ring);
    float clearInside =
        ring.inner * std::cos(std::numbers::pi_v<float> / static_cast<float>(ring.segments));
    for (int a = 0; a < 360; a += 7) {
        float t = static_cast<float>(a) * std::numbers::pi_v<float> / 180.0f;
        glm::vec2 dir(std::cos(t), std::sin(t));
        for (float r :
             {ring.inner + 1e-3f, 0.8f, 0.82f, 0.85f, ring.full, 1.5f, 2.04f, ring.outer - 1e-3f}) {
            Coverage c = Cover(tris, dir * r);
            ASSERT_GE(c.triangles, 1) << "gap at " << a << " degrees, radius " << r;
            EXPECT_NEAR(c.tint, render::LensTint(ring, r), 0.03f)
                << "at " << a << " degrees, radius " << r;
        }
        for (float r : {0.0f, 0.3f, clearInside - 1e-3f})
            EXPECT_EQ(Cover(tris, dir * r).triangles, 0)
                << "tints the middle at " << a << ", " << r;
    }
}

// The middle is drawn where the ring is not (the sky brought back from the tint): it must
// reach every point inside the soft edge with the same tint, and stop at the rim.
TEST(LensRingTest, TheMiddleFillsWhatTheRingLeavesOpen) {
    render::LensRing ring;
    auto tris = render::LensMiddleTriangles(ring);
    float beyond =
        ring.full / std::cos(std::numbers::pi_v<float> / static_cast<float>(ring.segments));
    for (int a = 0; a < 360; a += 7) {
        float t = static_cast<float>(a) * std::numbers::pi_v<float> / 180.0f;
        glm::vec2 dir(std::cos(t), std::sin(t));
        for (float r : {0.0f, 0.2f, 0.5f, ring.inner, 0.8f, 0.82f, 0.85f, ring.full - 1e-3f}) {
            Coverage c = Cover(tris, dir * r);
            ASSERT_GE(c.triangles, 1) << "gap at " << a << " degrees, radius " << r;
            EXPECT_NEAR(c.tint, render::LensTint(ring, r), 0.03f)
                << "at " << a << " degrees, radius " << r;
        }
        EXPECT_EQ(Cover(tris, dir * (beyond + 1e-3f)).triangles, 0) << "past the rim at " << a;
    }
}

// Each pixel of the middle is written once: overlapping triangles would pay twice for the same
// sky, and the sum of the triangles' areas shows any overlap.
TEST(LensRingTest, TheMiddleCoversEachPointOnce) {
    for (int sides : {3, 7, 16, 96}) {
        render::LensRing ring;
        ring.coreSides = sides;
        auto tris = render::LensMiddleTriangles(ring);
        double area = 0;
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
            glm::vec2 u = tris[i + 1].position - tris[i].position;
            glm::vec2 v = tris[i + 2].position - tris[i].position;
            area += 0.5 * std::abs(static_cast<double>(u.x * v.y - u.y * v.x));
        }
        double pi = std::numbers::pi, n = ring.segments;
        double rim = ring.full / std::cos(pi / n);
        EXPECT_NEAR(area, 0.5 * n * rim * rim * std::sin(2.0 * pi / n), 1e-4) << sides;
    }
}

TEST(LensRingTest, TintFollowsTheSoftEdge) {
    render::LensRing ring;
    EXPECT_FLOAT_EQ(render::LensTint(ring, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(render::LensTint(ring, ring.full), 1.0f);
    EXPECT_FLOAT_EQ(render::LensTint(ring, 3.0f), 1.0f);
}

}  // namespace
