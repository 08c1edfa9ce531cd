#include "engine/physics/detail/DynamicsWorld.h"

#include "engine/physics/detail/ProxyStage.h"
#include "engine/physics/detail/World.h"

namespace engine::physics_detail {

void DynamicsWorld::updateAabbs() {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
        auto* e = static_cast<Entry*>(o->getUserPointer());
        const bool posed = e && e->kind != Kind::Dynamic;
        auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
        if (posed && e->boxCurrent && proxy) {
            // In the tree of still objects its box stays where it is, which is sound: pairs
            // are found when a box changes.
            if (proxy->stage != btDbvtBroadphase::STAGECOUNT) Refile(broadphase_, *proxy);
            continue;
        }
        if (posed) SyncBulletPose(*e);
        updateSingleAabb(o);
        if (posed && proxy) {
            e->box = e->fat = {FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax)};
            e->fitFrom = (e->box.min + e->box.max) * 0.5f;
            e->boxCurrent = o->getActivationState() != DISABLE_SIMULATION;
        }
    }
}

}  // namespace engine::physics_detail
