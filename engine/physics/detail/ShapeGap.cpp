#include "engine/physics/detail/ShapeGap.h"

#include "engine/physics/detail/ShapeTouch.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {
namespace {

using Type = Collider::ShapeType;

// A round shape's core: the segment (a point for a sphere) and the radius about it.
struct Core {
    btVector3 p, q;
    float radius;
};

Core CoreOf(const ShapeKey& k, const btTransform& t) {
    if (k.type == Type::Sphere) return {t.getOrigin(), t.getOrigin(), k.radius};
    const btVector3 axis = t.getBasis().getColumn(k.axis) * k.halfSegment;
    return {t.getOrigin() - axis, t.getOrigin() + axis, k.radius};
}

btVector3 HalfOf(const ShapeKey& k) {
    return {k.half.x, k.half.y, k.half.z};
}

Vec3 ToVec3(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

btVector3 ClampToBox(const btVector3& p, const btVector3& h) {
    return {std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
            std::clamp(p.z(), -h.z(), h.z())};
}

// How far the box |x_i| <= h_i reaches along n.
float Reach(const btVector3& h, const btVector3& n) {
    return h.x() * std::abs(n.x()) + h.y() * std::abs(n.y()) + h.z() * std::abs(n.z());
}

// Segment p-q (in the box's frame) against the box: the larger of the face gaps and the gap
// along the direction between the nearest points found by two rounds of projecting one onto
// the other. Any direction gives a lower bound; that one is close to the distance.
float SegmentBoxGap(const btVector3& p, const btVector3& q, const btVector3& h) {
    float gap = -SIMD_INFINITY;
    for (int i = 0; i < 3; ++i) {
        const float lo = std::min(p[i], q[i]), hi = std::max(p[i], q[i]);
        gap = std::max(gap, std::max(lo - h[i], -h[i] - hi));
    }
    const btVector3 d = q - p;
    const float dd = d.length2();
    btVector3 onSegment = (p + q) * 0.5f;
    for (int round = 0; round < 2; ++round) {
        const btVector3 onBox = ClampToBox(onSegment, h);
        const float t = dd > 1e-12f ? std::clamp((onBox - p).dot(d) / dd, 0.0f, 1.0f) : 0.0f;
        onSegment = p + d * t;
    }
    btVector3 n = onSegment - ClampToBox(onSegment, h);
    const float len = n.length();
    if (len > 1e-6f) {
        n /= len;
        gap = std::max(gap, std::min(p.dot(n), q.dot(n)) - Reach(h, n));
    }
    return gap;
}

float BoxRound(const ShapeKey& box, const btTransform& tb, const Core& c) {
    const btVector3 p = tb.invXform(c.p), q = tb.invXform(c.q);
    return SegmentBoxGap(p, q, HalfOf(box)) - c.radius;
}

// Boxes: the largest gap along the face normals of either box.
float BoxBox(const ShapeKey& a, const btTransform& ta, const ShapeKey& b, const btTransform& tb) {
    const btVector3 ha = HalfOf(a), hb = HalfOf(b);
    const btMatrix3x3& ra = ta.getBasis();
    const btMatrix3x3& rb = tb.getBasis();
    const btVector3 d = tb.getOrigin() - ta.getOrigin();
    float gap = -SIMD_INFINITY;
    for (int i = 0; i < 3; ++i) {
        const btVector3 na = ra.getColumn(i), nb = rb.getColumn(i);
        gap = std::max(gap, std::abs(d.dot(na)) - ha[i] - Reach(hb, rb.transpose() * na));
        gap = std::max(gap, std::abs(d.dot(nb)) - hb[i] - Reach(ha, ra.transpose() * nb));
    }
    return gap;
}

}  // namespace

float ShapeGapLowerBound(const ShapeKey& a, const btTransform& ta, const ShapeKey& b,
                         const btTransform& tb) {
    const bool boxA = a.type == Type::Box, boxB = b.type == Type::Box;
    if (boxA && boxB) return BoxBox(a, ta, b, tb);
    if (boxA) return BoxRound(a, ta, CoreOf(b, tb));
    if (boxB) return BoxRound(b, tb, CoreOf(a, ta));
    const Core ca = CoreOf(a, ta), cb = CoreOf(b, tb);
    return std::sqrt(SegmentSegmentSqr(ToVec3(ca.p), ToVec3(ca.q), ToVec3(cb.p), ToVec3(cb.q))) -
           ca.radius - cb.radius;
}

}  // namespace engine::physics_detail
