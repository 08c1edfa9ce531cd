#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/VecAsserts.h"

#include "engine/math/Quat.h"

using engine::Quat;
using engine::Vec3;

namespace {

using testsupport::ExpectNear;

TEST(Quat, EulerConventionTurnsForwardAsTheContractSays) {
    struct Case {
        Vec3 euler;
        Vec3 forward;
    } cases[] = {
        {{0, 90, 0}, {1, 0, 0}},                // yaw 90 faces +X
        {{0, 270, 0}, {-1, 0, 0}},              // yaw 270 faces -X
        {{90, 0, 0}, {0, -1, 0}},               // positive pitch tilts forward down
        {{0, 0, 90}, {0, 0, 1}},                // roll keeps forward
        {{45, 90, 0}, {0.7071f, -0.7071f, 0}},  // pitch applied before yaw
    };
    for (auto& c : cases) ExpectNear(Quat::Euler(c.euler) * Vec3::Forward(), c.forward);
}

TEST(Quat, RollIsAppliedFirst) {
    // Roll 90 then yaw 90: the right axis goes to up (roll), stays up under yaw.
    ExpectNear(Quat::Euler({0, 90, 90}) * Vec3::Right(), {0, 1, 0});
}

TEST(Quat, EulerAnglesReadBackInZeroTo360) {
    Vec3 inputs[] = {{10, 20, 30}, {-10, -20, -30}, {0, 359, 0}, {80, 200, 10}, {0, -90, 0}};
    for (Vec3 in : inputs) {
        Vec3 out = Quat::Euler(in).EulerAngles();
        for (float a : {out.x, out.y, out.z}) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
        // Same rotation either way.
        EXPECT_NEAR(engine::Angle(Quat::Euler(out), Quat::Euler(in)), 0.0f, 0.05f);
    }
    ExpectNear(Quat::Euler({0, -90, 0}).EulerAngles(), {0, 270, 0}, 1e-3f);
}

// Euler is yaw * pitch * roll to the last bit, also where it takes a short cut (one angle set,
// the others +0): the poses of bodies, and all that touches them, depend on those bits.
TEST(Quat, EulerIsTheProductOfItsThreeTurnsBitForBit) {
    auto bits = [](const Quat& q) {
        return std::array{std::bit_cast<std::uint32_t>(q.x), std::bit_cast<std::uint32_t>(q.y),
                          std::bit_cast<std::uint32_t>(q.z), std::bit_cast<std::uint32_t>(q.w)};
    };
    auto product = [](Vec3 d) {
        return Quat::AngleAxis(d.y, Vec3::Up()) * Quat::AngleAxis(d.x, Vec3::Right()) *
               Quat::AngleAxis(d.z, Vec3::Forward());
    };
    std::vector<float> angles = {0.0f,  -0.0f,  1e-45f,  -1e-45f, 1e-30f, 35.0f,  -35.0f,
                                 90.0f, 180.0f, -180.0f, 270.0f,  360.0f, 540.0f, -719.5f,
                                 1e30f, -1e30f, 0.1f,    -100.0f, 12.5f};
    // And a sweep over every float's range (a stride through the bit patterns).
    for (std::uint64_t u = 0; u <= 0xFFFFFFFFull; u += 40009) {
        float f = std::bit_cast<float>(static_cast<std::uint32_t>(u));
        if (std::isfinite(f)) angles.push_back(f);
    }
    for (float a : angles)
        for (Vec3 d : {Vec3{a, 0, 0}, Vec3{0, a, 0}, Vec3{0, 0, a}, Vec3{a, -0.0f, 0},
                       Vec3{a, 7.0f, 0}, Vec3{0, a, -20.0f}}) {
            SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
            ASSERT_EQ(bits(Quat::Euler(d)), bits(product(d)));
        }
}

// The products work on four lanes at once; they must give the written-out formulas' bits.
TEST(Quat, ProductsGiveTheFormulasBitForBit) {
    auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    std::mt19937 rng(20261223);
    std::uniform_real_distribution<float> near(-2.0f, 2.0f);
    auto draw = [&] {
        switch (rng() % 6) {
            case 0:
                return 0.0f;
            case 1:
                return -0.0f;
            case 2:
                return static_cast<float>(static_cast<int>(rng() % 5) - 2);
            case 3: {
                float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
                return std::isfinite(f) ? f : 0.5f;
            }
            default:
                return near(rng);
        }
    };
    for (int i = 0; i < 100000; ++i) {
        const Quat a{draw(), draw(), draw(), draw()}, o{draw(), draw(), draw(), draw()};
        const Vec3 v{draw(), draw(), draw()};
        const float x = a.x, y = a.y, z = a.z, w = a.w;
        const Quat q = a * o;
        const float want[4] = {
            w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
        const Vec3 u{x, y, z};
        const Vec3 t = engine::Cross(u, v) * 2.0f;
        const Vec3 turned = v + t * w + engine::Cross(u, t);
        const Vec3 got = a * v;
        if (std::isnan(want[0] + want[1] + want[2] + want[3] + turned.x + turned.y + turned.z))
            continue;  // (which NaN comes out is not kept)
        ASSERT_EQ(bits(q.x), bits(want[0])) << i;
        ASSERT_EQ(bits(q.y), bits(want[1])) << i;
        ASSERT_EQ(bits(q.z), bits(want[2])) << i;
        ASSERT_EQ(bits(q.w), bits(want[3])) << i;
        ASSERT_EQ(bits(got.x), bits(turned.x)) << i;
        ASSERT_EQ(bits(got.y), bits(turned.y)) << i;
        ASSERT_EQ(bits(got.z), bits(turned.z)) << i;
    }
}

TEST(Quat, LookRotationFacesTheDirectionWithUpKept) {
    Quat q = Quat::LookRotation({1, 0, 1});
    ExpectNear(q * Vec3::Forward(), Vec3{1, 0, 1}.Normalized());
    ExpectNear(q * Vec3::Up(), {0, 1, 0});
    EXPECT_NEAR(q.EulerAngles().y, 45.0f, 1e-3f);
}

}  // namespace
