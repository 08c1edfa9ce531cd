#pragma once
// Whether two collider shapes touch: the exact test behind trigger contacts. Internal to the
// physics service.

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/detail/ShapeKey.h"

namespace engine::physics_detail {

// A shape where it stands, with what the test needs worked out once per pose.
struct PlacedShape {
    ShapeKey key;
    Vec3 position;  // shape centre
    Quat rotation;
    Vec3 end0, end1;  // sphere and capsule: the core segment (end0 == end1 for a sphere)
    float inner = 0;  // radius of the ball about the centre that lies inside the shape
};
PlacedShape Place(const ShapeKey& key, Vec3 position, Quat rotation);
// The same shape placed anew (what Place works out from the pose, the key's parts kept).
// Inline: it runs for every moved collider at every step.
inline void MovePlaced(PlacedShape& p, Vec3 position, Quat rotation) {
    p.position = position;
    p.rotation = rotation;
    if (p.key.type == Collider::ShapeType::Capsule) {
        const int i = p.key.axis;
        const Vec3 axis{i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
        const Vec3 half = rotation * axis * p.key.halfSegment;
        p.end0 = position - half;
        p.end1 = position + half;
    } else {
        p.end0 = p.end1 = position;
    }
}

// Squared distance between segments p1–q1 and p2–q2 (either may be a point).
float SegmentSegmentSqr(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2);

// True when the shapes overlap or touch (their distance is zero). Spheres and capsules are
// exact round shapes; boxes are the shapes Bullet gives them: sharp against boxes, with
// edges rounded by their margin (BoxMargin) against round shapes.
bool ShapesTouch(const PlacedShape& a, const PlacedShape& b);
// ShapesTouch's first answer, for callers that test many pairs: most pairs tested are deep in
// each other (a trigger around its own object's parts), and when the balls inside the two
// shapes overlap by more than rounding could blur, they touch.
inline bool BallsOverlap(const PlacedShape& a, const PlacedShape& b) {
    const float deep = (a.inner + b.inner) * (1.0f - 1e-4f);
    // Coordinate by coordinate, as (a.position - b.position).SqrLength() (fewer instructions
    // than building the vector in the pair loops).
    const float x = a.position.x - b.position.x, y = a.position.y - b.position.y,
                z = a.position.z - b.position.z;
    return x * x + y * y + z * z < deep * deep;
}
// By how much the balls of BallsOverlap overlap (negative when they do not): how far the
// shapes may move, both together, before they could part.
inline float BallsOverlapBy(const PlacedShape& a, const PlacedShape& b) {
    return (a.inner + b.inner) * (1.0f - 1e-4f) - Distance(a.position, b.position);
}

}  // namespace engine::physics_detail
