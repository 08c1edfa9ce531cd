#pragma once
// Unit quaternion rotations with the engine's Euler convention: angles in degrees, applied
// roll (Z), then pitch (X), then yaw (Y). Yaw 90 turns forward (+Z) to +X; positive pitch
// tilts forward down.

#include "engine/math/Vec3.h"

namespace engine {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    static Quat AngleAxis(float degrees, Vec3 axis);
    static Quat Euler(Vec3 degrees);
    static Quat Euler(float pitch, float yaw, float roll) { return Euler({pitch, yaw, roll}); }
    // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());

    // Each angle in [0, 360).
    Vec3 EulerAngles() const;
    Quat Inverse() const { return {-x, -y, -z, w}; }
    Quat Normalized() const;

    Quat operator*(const Quat& o) const;
    Vec3 operator*(Vec3 v) const;
    bool operator==(const Quat&) const = default;
};

float Dot(const Quat& a, const Quat& b);
// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);
// Shortest-way interpolation.
Quat Slerp(Quat a, Quat b, float t);

}  // namespace engine
