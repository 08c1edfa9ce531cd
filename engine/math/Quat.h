#pragma once
// Unit quaternion rotations with the engine's Euler convention: angles in degrees, applied
// roll (Z), then pitch (X), then yaw (Y). Yaw 90 turns forward (+Z) to +X; positive pitch
// tilts forward down.

#include <bit>
#include <cmath>
#include <cstdint>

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
// through them, often several times a frame. They work on four lanes at once where the compiler
// has vector types, lane by lane with the same products and sums in the same order as the
// formulas beside them, so the bits are the same (a - b is a + (-b), and (-a) * b is -(a * b),
// exactly); QuatTest holds them to the formulas.
namespace quat_detail {
#if defined(__GNUC__)
using Lanes = float __attribute__((vector_size(16)));
#endif
}  // namespace quat_detail

inline Quat Quat::operator*(const Quat& o) const {
    // x: w*o.x + x*o.w + y*o.z - z*o.y    y: w*o.y - x*o.z + y*o.w + z*o.x
    // z: w*o.z + x*o.y - y*o.x + z*o.w    w: w*o.w - x*o.x - y*o.y - z*o.z
#if defined(__GNUC__)
    using L = quat_detail::Lanes;
    const L b{o.x, o.y, o.z, o.w};
    const L r = ((L{w, w, w, w} * b + L{x, -x, x, -x} * __builtin_shufflevector(b, b, 3, 2, 1, 0)) +
                 L{y, y, -y, -y} * __builtin_shufflevector(b, b, 2, 3, 0, 1)) +
                L{-z, z, z, -z} * __builtin_shufflevector(b, b, 1, 0, 3, 2);
    return {r[0], r[1], r[2], r[3]};
#else
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
#endif
}

inline Vec3 Quat::operator*(Vec3 v) const {
    // t = Cross(u, v) * 2; v + t * w + Cross(u, t), with u = (x, y, z)
#if defined(__GNUC__)
    using L = quat_detail::Lanes;
    const L u{x, y, z, 0}, p{v.x, v.y, v.z, 0};
    auto yzx = [](L a) { return __builtin_shufflevector(a, a, 1, 2, 0, 3); };
    auto zxy = [](L a) { return __builtin_shufflevector(a, a, 2, 0, 1, 3); };
    const L t = (yzx(u) * zxy(p) - zxy(u) * yzx(p)) * 2.0f;
    const L r = (p + t * w) + (yzx(u) * zxy(t) - zxy(u) * yzx(t));
    return {r[0], r[1], r[2]};
#else
    Vec3 u{x, y, z};
    Vec3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
#endif
}

inline Quat Quat::Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return Identity();
    return {x / l, y / l, z / l, w / l};
}

// Bit for bit (see SameBits of Vec3).
inline bool SameBits(const Quat& a, const Quat& b) {
    return SameBits(Vec3{a.x, a.y, a.z}, Vec3{b.x, b.y, b.z}) &&
           std::bit_cast<std::uint32_t>(a.w) == std::bit_cast<std::uint32_t>(b.w);
}

float Dot(const Quat& a, const Quat& b);
// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);
// Shortest-way interpolation.
Quat Slerp(Quat a, Quat b, float t);

}  // namespace engine
