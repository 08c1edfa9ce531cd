#pragma once
// Axis-aligned boxes around placed shapes: what the pair tests start from, and the larger boxes
// the broadphase keeps for colliders that other code moves. Internal to the physics service.

#include <algorithm>
#include <cmath>

#include "engine/math/Vec3.h"
#include "engine/physics/detail/ShapeTouch.h"

namespace engine::physics_detail {

struct Box {
    Vec3 min, max;
};

// The smallest box around the shape, grown by `grow` on every side. Inline: it runs for every
// moved collider at every step.
inline Box BoundsOf(const PlacedShape& s, float grow) {
    if (s.key.type == Collider::ShapeType::Box) {
        // Each world axis reaches as far as the rotated half extents project onto it.
        const Vec3 x = s.rotation * Vec3{s.key.half.x, 0, 0};
        const Vec3 y = s.rotation * Vec3{0, s.key.half.y, 0};
        const Vec3 z = s.rotation * Vec3{0, 0, s.key.half.z};
        const Vec3 reach{std::abs(x.x) + std::abs(y.x) + std::abs(z.x) + grow,
                         std::abs(x.y) + std::abs(y.y) + std::abs(z.y) + grow,
                         std::abs(x.z) + std::abs(y.z) + std::abs(z.z) + grow};
        return {s.position - reach, s.position + reach};
    }
    // Spheres and capsules: the core segment (a point for a sphere) swept by the radius.
    const float r = s.key.radius + grow;
    const Vec3 rr{r, r, r};
    const Vec3 lo{std::min(s.end0.x, s.end1.x), std::min(s.end0.y, s.end1.y),
                  std::min(s.end0.z, s.end1.z)};
    const Vec3 hi{std::max(s.end0.x, s.end1.x), std::max(s.end0.y, s.end1.y),
                  std::max(s.end0.z, s.end1.z)};
    return {lo - rr, hi + rr};
}

inline bool Overlap(const Box& a, const Box& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}
inline bool Contains(const Box& outer, const Box& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}
inline Box Grown(const Box& b, float by) {
    const Vec3 d{by, by, by};
    return {b.min - d, b.max + d};
}

}  // namespace engine::physics_detail
