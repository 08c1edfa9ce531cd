#pragma once
// Unit quaternion rotations with the engine's Euler convention: angles in degrees, applied
// roll (Z), then pitch (X), then yaw (Y). Yaw 90 turns forward (+Z) to +X; positive pitch
// tilts forward down.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/math/Vec3.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// through them, often several times a frame. With SSE they work on four lanes at once, lane by
// lane with the same products and sums in the same order as the formulas beside them, so the
// bits are the same (a - b is a + (-b), (-a) * b is -(a * b) and a + a is a * 2, exactly);
// QuatTest holds them to the formulas. The fourth lane of a Vec3 carries whatever comes along
// and is never read.
#if defined(__SSE2__)
namespace quat_detail {
// (v[A], v[B], v[C], v[D])
template <int A, int B, int C, int D>
inline __m128 Pick(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(D, C, B, A));
}
static_assert(sizeof(Quat) == 16 && sizeof(Vec3) == 12);  // no padding between the parts
inline __m128 Lanes(const Quat& q) {
    return _mm_loadu_ps(&q.x);  // x, y, z, w lie in that order
}
inline __m128 Lanes(const Vec3& v) {
    // x and y in one load, z in another: two loads instead of three inserts.
    double xy;
    std::memcpy(&xy, &v, sizeof xy);
    return _mm_movelh_ps(_mm_castpd_ps(_mm_set_sd(xy)), _mm_load_ss(&v.z));
}
}  // namespace quat_detail
#endif

inline Quat Quat::operator*(const Quat& o) const {
    // x: w*o.x + x*o.w + y*o.z - z*o.y    y: w*o.y - x*o.z + y*o.w + z*o.x
    // z: w*o.z + x*o.y - y*o.x + z*o.w    w: w*o.w - x*o.x - y*o.y - z*o.z
#if defined(__SSE2__)
    using namespace quat_detail;
    const __m128 a = Lanes(*this), b = Lanes(o);
    const __m128 minusYW = _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f);
    const __m128 minusZW = _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f);
    const __m128 minusXW = _mm_setr_ps(-0.0f, 0.0f, 0.0f, -0.0f);
    __m128 r = _mm_mul_ps(Pick<3, 3, 3, 3>(a), b);
    r = _mm_add_ps(r, _mm_mul_ps(_mm_xor_ps(Pick<0, 0, 0, 0>(a), minusYW), Pick<3, 2, 1, 0>(b)));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_xor_ps(Pick<1, 1, 1, 1>(a), minusZW), Pick<2, 3, 0, 1>(b)));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_xor_ps(Pick<2, 2, 2, 2>(a), minusXW), Pick<1, 0, 3, 2>(b)));
    Quat q;
    _mm_storeu_ps(&q.x, r);  // (see Lanes)
    return q;
#else
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
#endif
}

inline Vec3 Quat::operator*(Vec3 v) const {
    // t = Cross(u, v) * 2; v + t * w + Cross(u, t), with u = (x, y, z)
#if defined(__SSE2__)
    using namespace quat_detail;
    const __m128 u = Lanes(*this), p = Lanes(v);
    // a * yzx(b) - yzx(a) * b holds Cross(a, b) in the order (z, x, y): one shuffle fewer.
    const __m128 uYzx = Pick<1, 2, 0, 3>(u);
    const __m128 c = _mm_sub_ps(_mm_mul_ps(u, Pick<1, 2, 0, 3>(p)), _mm_mul_ps(uYzx, p));
    const __m128 t = Pick<1, 2, 0, 3>(_mm_add_ps(c, c));
    const __m128 d = _mm_sub_ps(_mm_mul_ps(u, Pick<1, 2, 0, 3>(t)), _mm_mul_ps(uYzx, t));
    const __m128 r =
        _mm_add_ps(_mm_add_ps(p, _mm_mul_ps(t, Pick<3, 3, 3, 3>(u))), Pick<1, 2, 0, 3>(d));
    alignas(16) float out[4];
    _mm_store_ps(out, r);
    return {out[0], out[1], out[2]};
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
