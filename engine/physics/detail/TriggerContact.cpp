/*
 * Keeps one Bullet manifold for a pair from construction to destruction and uses its contact count
 * as the touching flag: one point or none.
 */
#include "engine/physics/detail/TriggerContact.h"

#include <new>

namespace engine::physics_detail {

TriggerContact* TriggerContact::New(btDispatcher& dispatcher, const btCollisionObject& a,
                                    const btCollisionObject& b) {
    void* memory = dispatcher.allocateCollisionAlgorithm(sizeof(TriggerContact));
    return new (memory) TriggerContact(dispatcher, a, b);
}

TriggerContact::TriggerContact(btDispatcher& dispatcher, const btCollisionObject& a,
                               const btCollisionObject& b)
    : manifold_(dispatcher.getNewManifold(&a, &b)) {
    // The destructor hands the manifold back through this base member.
    m_dispatcher = &dispatcher;
}

TriggerContact::~TriggerContact() {
    m_dispatcher->releaseManifold(manifold_);
}

void TriggerContact::Set(bool touching) {
    // A repeated Set(true) finds one contact and returns here, so a second point is never added.
    if (touching == (manifold_->getNumContacts() > 0)) return;
    if (touching) {
        const btVector3 zero(0, 0, 0), up(0, 1, 0);
        // Both positions are the origin and the distance is 0: the point carries no real geometry,
        // only its presence.
        manifold_->addManifoldPoint(btManifoldPoint(zero, zero, up, 0));
    } else {
        manifold_->clearManifold();
    }
}

}  // namespace engine::physics_detail
