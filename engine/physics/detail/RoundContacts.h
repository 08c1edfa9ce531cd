#pragma once
// Contacts of round shapes (spheres, capsules) against boxes, and of spheres against capsules,
// worked out directly instead of by Bullet's general GJK search: the closest features of a
// segment (a sphere's is a point) and a box are found exactly. Boxes are Bullet's: a core box
// rounded by the shape's margin. Registered with the dispatcher, they make the points Bullet's
// persistent manifolds keep (capsules lying along a face touch at both ends at once).

#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// A point pair: `onOther` on the box's (or capsule's) surface, `normal` from it towards the
// round shape, `distance` between the surfaces along it (negative: depth).
struct RoundContact {
    btVector3 onOther, normal;
    btScalar distance = 0;
};

// The round shape is the segment p-q (p == q: a sphere) swept by `radius`; contacts are those
// at most `within` apart. Returns how many were written to `out` (at most 3), or -1 when the
// segment itself runs into the box's core: then the way out is for Bullet's own search (EPA).
int RoundBoxContacts(const btVector3& p, const btVector3& q, btScalar radius,
                     const btTransform& box, const btVector3& coreHalf, btScalar boxMargin,
                     btScalar within, RoundContact out[3]);
// A sphere (`centre`, `radius`) against the capsule p-q of `capsuleRadius`: at most one.
int SphereCapsuleContact(const btVector3& centre, btScalar radius, const btVector3& p,
                         const btVector3& q, btScalar capsuleRadius, btScalar within,
                         RoundContact& out);

// Makes the dispatcher use these for sphere-box, capsule-box and sphere-capsule pairs.
void RegisterRoundContacts(btCollisionDispatcher& dispatcher);

}  // namespace engine::physics_detail
