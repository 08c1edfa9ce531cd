#pragma once
// Whether a solid pair needs Bullet's contact search this sub-step. Bullet runs its full search
// (GJK for most round-against-box pairs) for every pair whose broadphase boxes overlap, and
// those boxes are kept well larger than the shapes; most such pairs among the parts of a thrown
// ragdoll are apart. The search is left out only where it could not change anything: the pair
// already has its contact manifold, the manifold holds no points, and the shapes are farther
// apart than the distance at which Bullet would keep a point. Bullet's results stay the same,
// bit for bit.

#include <btBulletCollisionCommon.h>

#include "engine/physics/detail/ShapeKey.h"

namespace engine::physics_detail {

// `a`, `b`: the shapes of the pair's first and second proxy (null when unknown); `near`:
// whether the pair's broadphase boxes overlap.
bool NeedsContactSearch(const btBroadphasePair& pair, const ShapeKey* a, const ShapeKey* b,
                        bool near);

}  // namespace engine::physics_detail
