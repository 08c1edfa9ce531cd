#pragma once
// A collider's shape in world units (scale applied). Internal to the physics service.

#include <algorithm>

#include "engine/math/Vec3.h"
#include "engine/physics/Collider.h"

namespace engine::physics_detail {

struct ShapeKey {
    Collider::ShapeType type = Collider::ShapeType::Box;
    Vec3 half;              // box half extents
    float radius = 0;       // sphere, capsule
    float halfSegment = 0;  // capsule: half the distance between the cap centres
    int axis = 1;           // capsule
    bool operator==(const ShapeKey&) const = default;
};

// Bullet rounds a box's edges by its collision margin, kept inside the box; thin boxes get a
// thinner one.
inline float BoxMargin(const ShapeKey& k) {
    return std::min(0.04f, std::min({k.half.x, k.half.y, k.half.z}) * 0.5f);
}

}  // namespace engine::physics_detail
