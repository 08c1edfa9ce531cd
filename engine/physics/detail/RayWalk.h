#pragma once
// The broadphase walked along a ray for the ray query: what btDbvtBroadphase::rayTest does, but
// the nearer child box first and no box entered beyond the nearest hit found so far. Internal
// to the physics service.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::physics_detail {

// Hands `cb.process` every leaf of both broadphase trees whose box the ray from `from` (along
// the direction `cb.m_rayDirectionInverse` was made from, up to `cb.m_lambda_max`) enters, as
// Bullet's rayTest would, except leaves whose box the ray enters farther than the callback's
// `m_lambda_max` as it shrinks with each hit (with a little slack for rounding): those cannot
// hold a nearer hit. The order leaves come in differs from Bullet's; callers that keep the
// nearest hit, ties broken by something other than the order, get the same answer.
void WalkRay(const btDbvtBroadphase& broadphase, const btVector3& from,
             btBroadphaseRayCallback& cb);

}  // namespace engine::physics_detail
