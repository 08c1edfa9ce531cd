#include <gtest/gtest.h>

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

TEST(Quat, LookRotationFacesTheDirectionWithUpKept) {
    Quat q = Quat::LookRotation({1, 0, 1});
    ExpectNear(q * Vec3::Forward(), Vec3{1, 0, 1}.Normalized());
    ExpectNear(q * Vec3::Up(), {0, 1, 0});
    EXPECT_NEAR(q.EulerAngles().y, 45.0f, 1e-3f);
}

}  // namespace
