#pragma once
// Whether two collider shapes touch: the exact test behind trigger contacts. Internal to the
// physics service.

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/detail/ShapeKey.h"

namespace engine::physics_detail {

// True when the shapes overlap or touch (their distance is zero). Spheres and capsules are
// exact round shapes; boxes are the shapes Bullet gives them: sharp against boxes, with
// edges rounded by their margin (BoxMargin) against round shapes. `position` is the shape
// centre.
bool ShapesTouch(const ShapeKey& a, Vec3 positionA, Quat rotationA, const ShapeKey& b,
                 Vec3 positionB, Quat rotationB);

}  // namespace engine::physics_detail
