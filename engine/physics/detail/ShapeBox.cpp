#include "engine/physics/detail/ShapeBox.h"

#include <cmath>

namespace engine::physics_detail {

Box BoundsOf(const PlacedShape& s, float grow) {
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

}  // namespace engine::physics_detail
