#pragma once
// Axis-aligned boxes around placed shapes: what the pair tests start from, and the larger boxes
// the broadphase keeps for colliders that other code moves. Internal to the physics service.

#include <algorithm>

#include "engine/math/Vec3.h"
#include "engine/physics/detail/ShapeTouch.h"

namespace engine::physics_detail {

struct Box {
    Vec3 min, max;
};

// The smallest box around the shape, grown by `grow` on every side.
Box BoundsOf(const PlacedShape& s, float grow);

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
