#include "engine/math/Quat.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numbers>

namespace engine {
namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

// About an axis of length 1 (normalizing one changes nothing, so this is AngleAxis exactly).
Quat AboutUnitAxis(float degrees, Vec3 n) {
    float h = degrees * kDeg * 0.5f;
    // No turn (most axes of most poses): sin(+-0) is +-0 and cos(+-0) is 1, exactly.
    float s = h == 0 ? h : std::sin(h);
    float c = h == 0 ? 1.0f : std::cos(h);
    return {n.x * s, n.y * s, n.z * s, c};
}
}  // namespace

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    return AboutUnitAxis(degrees, axis.Normalized());
}

Quat Quat::Euler(Vec3 d) {
    // Most poses turn about one axis with the other two angles exactly +0. The two products
    // with those identities then leave the one turn as it is, with +0 in the other parts
    // (QuatTest checks it bit for bit against the products); sin and cos are taken the same way.
    const std::uint32_t bx = std::bit_cast<std::uint32_t>(d.x);
    const std::uint32_t by = std::bit_cast<std::uint32_t>(d.y);
    const std::uint32_t bz = std::bit_cast<std::uint32_t>(d.z);
    const int axis = (by | bz) == 0 ? 0 : (bx | bz) == 0 ? 1 : (bx | by) == 0 ? 2 : -1;
    if (axis >= 0) {
        const float deg = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
        const float h = deg * kDeg * 0.5f;
        if (h == 0 && std::bit_cast<std::uint32_t>(h) == 0) return Identity();
        if (h != 0 && std::isfinite(h)) {
            Quat q{0, 0, 0, std::cos(h)};
            (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(h);
            return q;
        }
    }
    // q = yaw * pitch * roll: roll is applied first.
    return AboutUnitAxis(d.y, Vec3::Up()) * AboutUnitAxis(d.x, Vec3::Right()) *
           AboutUnitAxis(d.z, Vec3::Forward());
}

Vec3 Quat::EulerAngles() const {
    // Matrix of yaw * pitch * roll; row 1 column 2 is -sin(pitch).
    Quat q = Normalized();
    float m12 = 2.0f * (q.y * q.z - q.w * q.x);
    float sp = std::clamp(-m12, -1.0f, 1.0f);
    float pitch = std::asin(sp);
    float yaw, roll;
    if (std::abs(sp) < 0.9999f) {
        float m02 = 2.0f * (q.x * q.z + q.w * q.y);
        float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        float m10 = 2.0f * (q.x * q.y + q.w * q.z);
        float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Gimbal lock: fold roll into yaw.
        float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
        float m20 = 2.0f * (q.x * q.z - q.w * q.y);
        yaw = std::atan2(-m20, m00);
        roll = 0;
    }
    return {Wrap360(pitch / kDeg), Wrap360(yaw / kDeg), Wrap360(roll / kDeg)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.SqrLength() < 1e-12f) return Identity();
    Vec3 r = Cross(up, f);
    if (r.SqrLength() < 1e-12f) {
        // Looking straight along up: pick any perpendicular right.
        r = Cross(Vec3::Forward(), f);
        if (r.SqrLength() < 1e-12f) r = Cross(Vec3::Right(), f);
    }
    r = r.Normalized();
    Vec3 u = Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

float Dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Angle(const Quat& a, const Quat& b) {
    float d = std::min(std::abs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    if (d == 1.0f) return 0.0f;  // acos(1) is +0 exactly: the common case of no turn at all
    return 2.0f * std::acos(d) / kDeg;
}

Quat Slerp(Quat a, Quat b, float t) {
    float d = Dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

}  // namespace engine
