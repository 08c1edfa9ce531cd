#pragma once
// How far apart two collider shapes are at least: a cheap lower bound on their distance, for
// skipping Bullet's contact search on solid pairs that are plainly apart. Internal to the
// physics service.

#include <LinearMath/btTransform.h>

#include "engine/physics/detail/ShapeKey.h"

namespace engine::physics_detail {

// A lower bound on the distance between the shapes at these poses (shape centres): never more
// than the true distance, negative or small when they touch. Boxes are taken as their full
// boxes (Bullet's rounded edges lie inside), spheres and capsules exactly.
float ShapeGapLowerBound(const ShapeKey& a, const btTransform& ta, const ShapeKey& b,
                         const btTransform& tb);

}  // namespace engine::physics_detail
