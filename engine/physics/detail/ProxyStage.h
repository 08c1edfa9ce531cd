#pragma once
// Bullet's broadphase book-keeping for a box that changes inside the leaf Bullet keeps for it:
// the same lists and counters as btDbvtBroadphase::setAabb, without its calls (they run for
// most moved colliders at every step). Internal to the physics service.

#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// Lists the proxy among those touched this step, as setAabb does with a box its leaf holds: it
// stays in the tree of moving objects instead of going to the tree of still ones.
inline void Refile(btDbvtBroadphase& bp, btDbvtProxy& proxy) {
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

// setAabb for a proxy in the tree of moving objects whose leaf holds the new box: nothing moves
// in the tree and no pair can appear, so only the proxy's box and its listing change. False
// (and nothing done) otherwise: call setAabb.
inline bool SetBoxInsideLeaf(btDbvtBroadphase& bp, btDbvtProxy& proxy, const btVector3& min,
                             const btVector3& max) {
    if (proxy.stage == btDbvtBroadphase::STAGECOUNT) return false;
    if (!proxy.leaf->volume.Contain(btDbvtVolume::FromMM(min, max))) return false;
    Refile(bp, proxy);
    proxy.m_aabbMin = min;
    proxy.m_aabbMax = max;
    return true;
}

}  // namespace engine::physics_detail
