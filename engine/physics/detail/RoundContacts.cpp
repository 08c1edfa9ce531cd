/*
 * Works out contacts of spheres and capsules against boxes, and of spheres against capsules,
 * directly from their core shapes instead of by iterative search. RegisterRoundContacts makes the
 * dispatcher create a RoundContactAlgorithm for such pairs. Its processCollision reduces the round
 * shape to a segment and a radius, calls the matching contact function and feeds the points into
 * the pair's manifold. When the segment reaches into the box's core, there is no outward direction
 * to use, and Bullet's GJK and EPA search takes over.
 */
#include "engine/physics/detail/RoundContacts.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace engine::physics_detail {
namespace {

// Lengths below this give no dependable direction to normalise.
constexpr btScalar kTiny = 1e-6f;

// The point of the box |x_i| <= h_i nearest to v, which is v itself when inside; h must not be
// negative.
btVector3 Clamp(const btVector3& v, const btVector3& h) {
    return {std::clamp(v.x(), -h.x(), h.x()), std::clamp(v.y(), -h.y(), h.y()),
            std::clamp(v.z(), -h.z(), h.z())};
}

// The t in [0, 1] at which o + t·d comes nearest the box |x_i| <= h_i. The squared distance
// is convex and quadratic between the t where the segment crosses a face plane: minimise it
// on each such piece.
btScalar NearestToBox(const btVector3& o, const btVector3& d, const btVector3& h) {
    // Room for the two ends and two face crossings on each of three axes.
    btScalar cuts[8];
    int n = 0;
    cuts[n++] = 0;
    cuts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        // Along such an axis the segment runs parallel to the faces, and the division below would
        // blow up.
        if (std::abs(d[i]) < 1e-12f) continue;
        for (btScalar face : {-h[i], h[i]}) {
            // For example o = -3, d = 6, h = 1 crosses the faces at t = 1/3 and t = 2/3.
            const btScalar t = (face - o[i]) / d[i];
            if (t > 0 && t < 1) cuts[n++] = t;
        }
    }
    for (int i = 1; i < n; ++i)  // (at most eight)
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    btScalar best = 0, bestSqr = SIMD_INFINITY;
    for (int k = 0; k + 1 < n; ++k) {
        const btScalar a = cuts[k], b = cuts[k + 1], mid = (a + b) * 0.5f;
        // On this piece each coordinate lies beyond the same face (or inside) throughout.
        btScalar qa = 0, qb = 0;  // the piece's quadratic: qa·t² + qb·t + const
        for (int i = 0; i < 3; ++i) {
            const btScalar v = o[i] + mid * d[i];
            const btScalar face = v > h[i] ? h[i] : v < -h[i] ? -h[i] : v;
            if (face == v) continue;
            qa += d[i] * d[i];
            qb += 2 * d[i] * (o[i] - face);
        }
        // The minimum lies at -qb / (2·qa), held to the piece: o = 3, d = -1, h = 1 on one axis
        // gives qa = 1, qb = -4, so t = 2, clamped to 1. When qa vanishes the distance is constant
        // on the piece and its start serves.
        const btScalar t = qa > 1e-12f ? std::clamp(-qb / (2 * qa), a, b) : a;
        const btVector3 at = o + d * t;
        const btScalar sqr = (at - Clamp(at, h)).length2();
        // Strictly less, so among equal distances the earliest t wins; a capsule hovering parallel
        // over a face gives t = 0, and its far end is added by RoundBoxContacts.
        if (sqr < bestSqr) {
            bestSqr = sqr;
            best = t;
        }
    }
    return best;
}

// A point outside the core box (in its frame): the pair to the nearest core point.
bool OutsideContact(const btVector3& c, const btVector3& h, btScalar reach, btScalar within,
                    RoundContact& out) {
    const btVector3 onCore = Clamp(c, h);
    const btVector3 away = c - onCore;
    const btScalar gap = away.length();
    // A point on or in the core has no direction out, and one too far makes no contact; both
    // return false, and RoundBoxContacts tells them apart.
    if (gap < kTiny || gap - reach > within) return false;
    out.normal = away / gap;
    out.onOther = onCore;  // moved out to the rounded surface by the caller
    // Negative when the surfaces overlap: radius 0.5 and margin 0.04 make a reach of 0.54, so a
    // gap of 0.5 gives -0.04.
    out.distance = gap - reach;
    return true;
}

}  // namespace

// Works in the box's frame, where the core is axis-aligned, and returns the number of contacts
// written: at most the nearest point and both ends. A result of -1 means the segment touches the
// core and the caller must find the contact another way.
int RoundBoxContacts(const btVector3& p, const btVector3& q, btScalar radius,
                     const btTransform& box, const btVector3& coreHalf, btScalar boxMargin,
                     btScalar within, RoundContact out[3]) {
    const btVector3 o = box.invXform(p), d = box.invXform(q) - o;
    const btScalar reach = radius + boxMargin;  // the box's rounding joins the round shape's
    const btScalar t = NearestToBox(o, d, coreHalf);
    int n = 0;
    RoundContact c;
    if (OutsideContact(o + d * t, coreHalf, reach, within, c)) {
        out[n++] = c;
    } else if ((o + d * t - Clamp(o + d * t, coreHalf)).length2() < kTiny * kTiny) {
        // Separates touching the core from merely being out of range, which leaves n at 0.
        return -1;
    }
    // A capsule's ends touch too when it lies along a face.
    if (d.length2() > kTiny * kTiny)
        for (btScalar end : {btScalar(0), btScalar(1)})
            if (std::abs(end - t) > 1e-3f &&
                OutsideContact(o + d * end, coreHalf, reach, within, c))
                out[n++] = c;
    for (int i = 0; i < n; ++i) {
        // The margin is added while point and normal are both still in the box's frame, so this
        // must come before the normal is turned.
        out[i].onOther = box * (out[i].onOther + out[i].normal * boxMargin);
        out[i].normal = box.getBasis() * out[i].normal;
    }
    return n;
}

// Finds the point of the capsule's axis nearest the sphere's centre and treats it as a second
// sphere. The normal points from the capsule towards the sphere.
int SphereCapsuleContact(const btVector3& centre, btScalar radius, const btVector3& p,
                         const btVector3& q, btScalar capsuleRadius, btScalar within,
                         RoundContact& out) {
    const btVector3 d = q - p;
    const btScalar dd = d.length2();
    // For an axis from (0, 0, 0) to (0, 2, 0) and a centre at (1, 3, 0) this is 6 / 4, clamped to
    // 1: the end cap. An axis of no length gives 0 rather than a division by zero.
    const btScalar t =
        dd > 1e-12f ? std::clamp((centre - p).dot(d) / dd, btScalar(0), btScalar(1)) : 0;
    const btVector3 onAxis = p + d * t;
    btVector3 away = centre - onAxis;
    const btScalar gap = away.length();
    const btScalar distance = gap - radius - capsuleRadius;
    if (distance > within) return 0;
    if (gap > kTiny) {
        away /= gap;
    } else {
        // The centre on the axis: out sideways, across the axis.
        btVector3 side, other;
        // btPlaneSpace1 expects a unit vector, hence the division; without an axis any direction
        // will do.
        btPlaneSpace1(dd > 1e-12f ? d / std::sqrt(dd) : btVector3(0, 1, 0), side, other);
        away = side;
    }
    out.normal = away;
    out.onOther = onAxis + away * capsuleRadius;
    out.distance = distance;
    return 1;
}

namespace {

bool IsBox(const btCollisionObjectWrapper* w) {
    return w->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
}
bool IsSphere(const btCollisionObjectWrapper* w) {
    return w->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
}

// A sphere's or capsule's core segment in the world.
void CoreOf(const btCollisionObjectWrapper* w, btVector3& p, btVector3& q, btScalar& radius) {
    const btTransform& t = w->getWorldTransform();
    if (IsSphere(w)) {
        // Equal ends make a segment of no length, for which RoundBoxContacts skips its end
        // contacts.
        p = q = t.getOrigin();
        radius = static_cast<const btSphereShape*>(w->getCollisionShape())->getRadius();
        return;
    }
    const auto* capsule = static_cast<const btCapsuleShape*>(w->getCollisionShape());
    // Bullet's half height leaves out the caps, so the segment's ends are the centres of the caps.
    const btVector3 axis = t.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight();
    p = t.getOrigin() - axis;
    q = t.getOrigin() + axis;
    radius = capsule->getRadius();
}

// One instance serves one pair for as long as the dispatcher keeps it, and owns the pair's
// manifold.
class RoundContactAlgorithm final : public btActivatingCollisionAlgorithm {
  public:
    RoundContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                          const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1)
        : btActivatingCollisionAlgorithm(ci, w0, w1) {}
    ~RoundContactAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        // The round one: a sphere, or the capsule against a box.
        const bool firstRound = IsBox(w1) || (IsSphere(w0) && !IsBox(w0));
        const btCollisionObjectWrapper* round = firstRound ? w0 : w1;
        const btCollisionObjectWrapper* other = firstRound ? w1 : w0;
        // Made at the first search and kept, with the round object first whatever order the
        // wrappers come in. That matches the normals, which point from the other object to the
        // round one.
        if (!manifold_)
            manifold_ = m_dispatcher->getNewManifold(round->getCollisionObject(),
                                                     other->getCollisionObject());
        // Has to be set before points are added, since the result writes them into this manifold.
        result->setPersistentManifold(manifold_);
        // Contacts are made slightly before touching, up to the distance at which the manifold
        // would drop them.
        const btScalar within =
            manifold_->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
        btVector3 p, q;
        btScalar radius = 0;
        CoreOf(round, p, q, radius);
        RoundContact contacts[3];
        int n = 0;
        if (IsBox(other)) {
            const auto* box = static_cast<const btBoxShape*>(other->getCollisionShape());
            n = RoundBoxContacts(p, q, radius, other->getWorldTransform(),
                                 box->getHalfExtentsWithoutMargin(), box->getMargin(), within,
                                 contacts);
        } else {
            btVector3 a, b;
            btScalar capsuleRadius = 0;
            CoreOf(other, a, b, capsuleRadius);
            n = SphereCapsuleContact(p, radius, a, b, capsuleRadius, within, contacts[0]);
        }
        if (n < 0) {
            // Deep in: Bullet's own search finds the way out (EPA), as it would have.
            btVoronoiSimplexSolver simplex;
            btGjkEpaPenetrationDepthSolver depth;
            btGjkPairDetector search(static_cast<const btConvexShape*>(round->getCollisionShape()),
                                     static_cast<const btConvexShape*>(other->getCollisionShape()),
                                     &simplex, &depth);
            btDiscreteCollisionDetectorInterface::ClosestPointInput in;
            in.m_transformA = round->getWorldTransform();
            in.m_transformB = other->getWorldTransform();
            in.m_maximumDistanceSquared = within * within;
            // The search adds its points to the result itself; n is negative here, so the loop
            // below adds nothing.
            search.getClosestPoints(in, *result, nullptr);
        }
        for (int i = 0; i < n; ++i)
            result->addContactPoint(contacts[i].normal, contacts[i].onOther, contacts[i].distance);
        // Runs even when no contact was found: it moves older points with the objects and drops
        // those that have come apart.
        result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        // The whole step is free: no earlier time of impact is reported.
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        // Before the first search nothing is reported, which NeedsContactSearch takes as a reason
        // to run it.
        if (manifold_) manifolds.push_back(manifold_);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(
            btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
            const btCollisionObjectWrapper* w1) override {
            // The memory belongs to the dispatcher, which also takes it back, so the object is
            // built in place.
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(RoundContactAlgorithm));
            return new (mem) RoundContactAlgorithm(ci, w0, w1);
        }
    };

  private:
    btPersistentManifold* manifold_ = nullptr;
};

}  // namespace

void RegisterRoundContacts(btCollisionDispatcher& dispatcher) {
    // Static because the dispatcher keeps only the pointer; it has no state of its own, so one
    // object serves all pair types.
    static RoundContactAlgorithm::CreateFunc create;
    const int pairs[][2] = {{SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                            {CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                            {SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}};
    // Bullet looks the function up by the ordered pair of types, so both orders are registered,
    // and processCollision sorts out which shape is the round one.
    for (const auto& p : pairs) {
        dispatcher.registerCollisionCreateFunc(p[0], p[1], &create);
        dispatcher.registerCollisionCreateFunc(p[1], p[0], &create);
    }
}

}  // namespace engine::physics_detail
