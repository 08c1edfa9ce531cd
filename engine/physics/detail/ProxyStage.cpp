/*
 * Gives one proxy a new leaf box and reports what now overlaps it. SetLeaf puts the leaf in the
 * moving tree, relists the proxy through Refile, then runs PairFinder over both trees to fill
 * Bullet's pair cache.
 */
#include "engine/physics/detail/ProxyStage.h"

namespace engine::physics_detail {
namespace {

// What Bullet's broadphase does with each pair of leaves that overlap (its pair filter decides
// what becomes of them).
struct PairFinder final : btDbvt::ICollide {
    explicit PairFinder(btDbvtBroadphase& b) : bp(b) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        // The leaf lies in the moving tree itself, so that search meets it too.
        if (a == b) return;
        bp.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data),
                                           static_cast<btDbvtProxy*>(b->data));
        ++bp.m_newpairs;
    }
    btDbvtBroadphase& bp;
};

}  // namespace

void SetLeaf(btDbvtBroadphase& bp, btDbvtProxy& proxy, const btVector3& min, const btVector3& max) {
    btDbvtVolume box = btDbvtVolume::FromMM(min, max);
    // Must be read before Refile, which overwrites the stage: STAGECOUNT marks a leaf held in the
    // tree of still objects.
    if (proxy.stage == btDbvtBroadphase::STAGECOUNT) {
        bp.m_sets[1].remove(proxy.leaf);
        proxy.leaf = bp.m_sets[0].insert(box, &proxy);
    } else {
        bp.m_sets[0].update(proxy.leaf, box);
        ++bp.m_updates_done;
    }
    Refile(bp, proxy);
    proxy.m_aabbMin = min;
    proxy.m_aabbMax = max;
    // Has the broadphase drop pairs that no longer overlap at its next collide.
    bp.m_needcleanup = true;
    PairFinder finder(bp);
    bp.m_sets[1].collideTTpersistentStack(bp.m_sets[1].m_root, proxy.leaf, finder);
    bp.m_sets[0].collideTTpersistentStack(bp.m_sets[0].m_root, proxy.leaf, finder);
}

}  // namespace engine::physics_detail
