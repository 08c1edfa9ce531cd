/*
 * Compares two vectors axis by axis within an absolute tolerance.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/math/Vec3.h"

namespace testsupport {

inline void ExpectNear(engine::Vec3 a, engine::Vec3 b, float eps = 1e-4f) {
    // A failure here is non-fatal, so y and z still get checked.
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace testsupport
