#include "engine/physics/detail/ContactSearch.h"

#include <algorithm>

#include "engine/physics/detail/ShapeGap.h"

namespace engine::physics_detail {
namespace {

// Room for rounding in the gap bound and in Bullet's own distance (world coordinates of a
// hundred metres carry errors of about 1e-5).
constexpr float kGapSlack = 1e-3f;

}  // namespace

bool NeedsContactSearch(const btBroadphasePair& pair, const ShapeKey* a, const ShapeKey* b,
                        bool near) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Bullet tests nothing between two sleeping objects.
    if (!o0->isActive() && !o1->isActive()) return false;
    if (!pair.m_algorithm) return near;
    static thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    float keepWithin = 0;
    for (int i = 0; i < manifolds.size(); ++i) {
        // Points held must be refreshed (or dropped) by Bullet.
        if (manifolds[i]->getNumContacts() > 0) return true;
        keepWithin = std::max(keepWithin, manifolds[i]->getContactBreakingThreshold());
    }
    // Without a manifold yet, the first search makes one: manifolds are solved in the order they
    // were made.
    if (!near || manifolds.size() == 0 || !a || !b) return near;
    return ShapeGapLowerBound(*a, o0->getWorldTransform(), *b, o1->getWorldTransform()) <=
           keepWithin + kGapSlack;
}

}  // namespace engine::physics_detail
