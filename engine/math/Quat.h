#pragma once
// Unit quaternion rotations with the engine's Euler convention: angles in degrees, applied
// roll (Z), then pitch (X), then yaw (Y). Yaw 90 turns forward (+Z) to +X; positive pitch
// tilts forward down.

#include <cmath>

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

// The products and the normalization are in the header: every placement in the scene goes
// through them, often several times a frame.
inline Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

inline Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
}

inline Quat Quat::Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return Identity();
    return {x / l, y / l, z / l, w / l};
}

float Dot(const Quat& a, const Quat& b);
// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);
// Shortest-way interpolation.
Quat Slerp(Quat a, Quat b, float t);

}  // namespace engine
