/*
 * Refreshes broadphase boxes for the step: updateAabbs picks the objects, and Box skips a
 * non-dynamic one whose box still holds, or else has Bullet work the box out and copies it back
 * into the entry.
 */
#include "engine/physics/detail/DynamicsWorld.h"

#include "engine/physics/detail/ProxyStage.h"
#include "engine/physics/detail/World.h"

namespace engine::physics_detail {

void DynamicsWorld::updateAabbs() {
    // Only what is awake (World keeps Bullet from boxing everything: setForceUpdateAllAabbs).
    if (toBox_) {
        for (btCollisionObject* o : *toBox_)
            if (o->isActive()) Box(o);
        return;
    }
    for (int i = 0; i < m_collisionObjects.size(); ++i)
        if (m_forceUpdateAllAabbs || m_collisionObjects[i]->isActive()) Box(m_collisionObjects[i]);
}

void DynamicsWorld::Box(btCollisionObject* o) {
    auto* e = static_cast<Entry*>(o->getUserPointer());
    const bool posed = e && e->kind != Kind::Dynamic;
    auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
    // Listed when World moved it (FitBox).
    if (posed && e->boxCurrent && proxy) return;
    // Must come before updateSingleAabb, which boxes the object at the transform Bullet holds at
    // that moment.
    if (posed) SyncBulletPose(*e);
    updateSingleAabb(o);
    if (posed && proxy) {
        e->box = e->fat = {FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax)};
        e->fitFrom = (e->box.min + e->box.max) * 0.5f;
        // Bullet disables a movable object with an absurdly large box instead of storing that box,
        // so the copy is then not current.
        e->boxCurrent = o->getActivationState() != DISABLE_SIMULATION;
    }
}

}  // namespace engine::physics_detail
