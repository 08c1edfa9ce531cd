#include "engine/physics/detail/DynamicsWorld.h"

#include "engine/physics/detail/World.h"

namespace engine::physics_detail {
namespace {

// btDbvtBroadphase::setAabb with the box the proxy already has, in the tree of moving objects
// (so the box lies inside its leaf): the proxy goes to the front of this step's list.
void Refile(btDbvtBroadphase& bp, btDbvtProxy& proxy) {
    ++bp.m_updates_call;
    btDbvtProxy*& from = bp.m_stageRoots[proxy.stage];
    if (proxy.links[0])
        proxy.links[0]->links[1] = proxy.links[1];
    else
        from = proxy.links[1];
    if (proxy.links[1]) proxy.links[1]->links[0] = proxy.links[0];
    btDbvtProxy*& to = bp.m_stageRoots[bp.m_stageCurrent];
    proxy.stage = bp.m_stageCurrent;
    proxy.links[0] = nullptr;
    proxy.links[1] = to;
    if (to) to->links[0] = &proxy;
    to = &proxy;
}

}  // namespace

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
            e->boxCurrent = o->getActivationState() != DISABLE_SIMULATION;
        }
    }
}

}  // namespace engine::physics_detail
