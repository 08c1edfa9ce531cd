#pragma once
// Bullet's broadphase book-keeping for the boxes of colliders that other code moves (World
// keeps their boxes, with room to move, see World::FitBox): the same trees, lists, counters and
// pair search as btDbvtBroadphase::setAabb, without its call at every step and without the
// margin it adds to a moved leaf on top of the room World gives. Internal to the physics
// service.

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

// setAabb with the leaf exactly [min, max]: the proxy is sorted into the tree of moving objects
// again and its new pairs are looked for in both trees, as setAabb does for a moved leaf.
void SetLeaf(btDbvtBroadphase& bp, btDbvtProxy& proxy, const btVector3& min, const btVector3& max);

}  // namespace engine::physics_detail
