// The autoplay's count of enemies in a blast's reach and its nearest-townsperson distance must
// answer exactly as the plain Distance tests they replace, down to points whose distance rounds
// onto the radius.

#include "app/NearPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using app::NearPoints;
using engine::Vec3;

// The plain reference count. The comparison is strict, so a point exactly on the radius is out,
// and a NaN distance compares false and is out too. A skip at or past the size matches no index,
// so nothing is left out.
int CountByDistance(const std::vector<Vec3>& points, Vec3 centre, float radius, std::size_t skip) {
    int n = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (i != skip && engine::Distance(points[i], centre) < radius) ++n;
    return n;
}

// Starting from infinity gives the answer for an empty list. The argument order in std::min
// matters: a NaN distance as the second argument never replaces the best so far.
float NearestByDistance(Vec3 p, const std::vector<Vec3>& qs) {
    float best = std::numeric_limits<float>::infinity();
    for (Vec3 q : qs) best = std::min(best, engine::Distance(p, q));
    return best;
}

// Points on a line from the centre whose distances step ulp by ulp across the radius.
std::vector<Vec3> AcrossTheRadius(Vec3 centre, Vec3 dir, float radius, int steps) {
    std::vector<Vec3> out;
    // Steps down from the radius first, then walks up twice as far, so both sides are covered.
    // With 12 steps the 24 distances run from 12 floats below the radius to 11 above, the radius
    // itself among them.
    float d = radius;
    for (int i = 0; i < steps; ++i) d = std::nextafter(d, 0.0f);
    for (int i = 0; i < 2 * steps; ++i, d = std::nextafter(d, 1e9f))
        out.push_back(centre + dir * d);
    return out;
}

// The limit must be the smallest float whose rounded root is not below the radius; then comparing
// a squared distance with it decides exactly as comparing the root does. Squaring the radius is
// not enough: 4.5 squared is exactly 20.25, but the next float down also has a root that rounds to
// 4.5, so the limit lies one float below 20.25.
TEST(NearPointsTest, SquareLimitIsTheRootsBoundary) {
    for (float radius : {4.5f, 1.0f, 0.3f, 3.5f, 20.0f, 1e-3f, 123.456f}) {
        const float limit = NearPoints::SquareLimit(radius);
        EXPECT_GE(std::sqrt(limit), radius) << radius;
        EXPECT_LT(std::sqrt(std::nextafter(limit, 0.0f)), radius) << radius;
    }
    // A squared distance is never below zero, so a limit of zero counts nothing, just as no
    // distance is below a zero or negative radius.
    EXPECT_EQ(NearPoints::SquareLimit(0.0f), 0.0f);
    EXPECT_EQ(NearPoints::SquareLimit(-1.0f), 0.0f);
}

TEST(NearPointsTest, CountsAsDistanceDoes) {
    struct Case {
        const char* name;
        float radius;
        Vec3 centre;
        std::vector<Vec3> points;
    };
    // Expected counts come from the reference, not from the table. Points on the radius count 0,
    // the five points count 3, and of the far ones only {1, 1, 1} counts, at about 1.73.
    std::vector<Case> cases = {
        {"none", 4.5f, {0, 0, 0}, {}},
        {"one inside, one out", 4.5f, {1, 2, 3}, {{1, 2, 3}, {10, 2, 3}}},
        {"on the radius", 4.5f, {0, 0, 0}, {{4.5f, 0, 0}, {0, -4.5f, 0}, {0, 0, 4.5f}}},
        {"five: a second group of four",
         2.0f,
         {0, 0, 0},
         {{1, 0, 0}, {3, 0, 0}, {0, 1, 0}, {0, 3, 0}, {0, 0, 1}}},
        {"far off and nan",
         4.5f,
         {0, 0, 0},
         {{1e30f, 0, 0}, {std::nanf(""), 0, 0}, {-1e20f, 1e20f, 0}, {1, 1, 1}}},
        {"ulps across the radius, axis",
         4.5f,
         {3, -1, 7},
         AcrossTheRadius({3, -1, 7}, {1, 0, 0}, 4.5f, 12)},
        {"ulps across the radius, slanted",
         4.5f,
         {-20.25f, 0.5f, 13.0f},
         AcrossTheRadius({-20.25f, 0.5f, 13.0f}, Vec3{0.6f, 0.48f, 0.64f}.Normalized(), 4.5f, 40)},
        {"ulps across a small radius",
         0.3f,
         {100, 2, -50},
         AcrossTheRadius({100, 2, -50}, Vec3{1, 1, 1}.Normalized(), 0.3f, 40)},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-8.f, 8.f);
    // The cases hold 0 to 19 points, so the last group of four is met at every possible fill, and
    // the fixed seed repeats them on each run.
    for (int c = 0; c < 20; ++c) {
        Case random{"random", 4.5f, {coord(rng), coord(rng) * 0.2f, coord(rng)}, {}};
        for (int i = 0; i < c; ++i) random.points.push_back({coord(rng), coord(rng), coord(rng)});
        cases.push_back(random);
    }
    for (const Case& c : cases) {
        NearPoints near(c.radius);
        for (Vec3 p : c.points) near.Add(p);
        ASSERT_EQ(near.size(), c.points.size());
        // The largest index matches no point, so the reference skips nothing here.
        const std::size_t none = static_cast<std::size_t>(-1);
        EXPECT_EQ(near.CountNear(c.centre), CountByDistance(c.points, c.centre, c.radius, none))
            << c.name;
        // Points outside the radius are skipped as well, and leaving one of those out must not
        // change the count.
        for (std::size_t skip = 0; skip < c.points.size(); ++skip)
            EXPECT_EQ(near.CountNear(c.centre, skip),
                      CountByDistance(c.points, c.centre, c.radius, skip))
                << c.name << " skip " << skip;
        // Reused after a clear, as a frame reuses it.
        near.Clear();
        EXPECT_EQ(near.CountNear(c.centre), 0) << c.name;
        near.Add(c.centre);
        // The centre is at distance zero from itself, so exactly one is expected; a point left
        // from before the clear would show as a larger count.
        EXPECT_EQ(near.CountNear(c.centre), 1) << c.name;
    }
}

TEST(NearPointsTest, NearestDistanceEqualsTheLeastDistance) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-30.f, 30.f);
    const std::vector<Vec3> none;
    EXPECT_EQ(app::NearestDistance({1, 2, 3}, none), std::numeric_limits<float>::infinity());
    // The NaN comes first so that it meets the initial infinity; the answer must still be 5, from
    // {3, 4, 0}.
    const std::vector<Vec3> withNan = {{std::nanf(""), 0, 0}, {3, 4, 0}};
    EXPECT_EQ(app::NearestDistance({0, 0, 0}, withNan), NearestByDistance({0, 0, 0}, withNan));
    const std::vector<Vec3> same = {{2, 2, 2}};
    EXPECT_EQ(app::NearestDistance({2, 2, 2}, same), 0.0f);
    for (int c = 0; c < 200; ++c) {
        std::vector<Vec3> qs;
        for (int i = 0; i < c % 12; ++i) qs.push_back({coord(rng), coord(rng), coord(rng)});
        const Vec3 p{coord(rng), coord(rng), coord(rng)};
        const float got = app::NearestDistance(p, qs), want = NearestByDistance(p, qs);
        // Comparing bytes is stricter than ==, which takes 0 and -0 as equal. Lists run from 0 to
        // 11 points, and the empty ones must give infinity on both sides.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << c << ": " << got << " vs " << want;
    }
}

}  // namespace
