#pragma once
// The contact of a trigger pair. Internal to the physics service.
//
// Bullet's own algorithms compute contact points that a trigger never uses; this one keeps a
// manifold just as they do (made at the pair's first test, released with the pair, so the
// world's manifolds keep their order) and holds one point in it while the shapes touch, as
// the exact shape test decides.

#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

class TriggerContact final : public btCollisionAlgorithm {
  public:
    // Made in the dispatcher's pool, which frees it with the pair.
    static TriggerContact* New(btDispatcher& dispatcher, const btCollisionObject& a,
                               const btCollisionObject& b);
    ~TriggerContact() override;

    void Set(bool touching);

    // The world's step calls Set; Bullet's own dispatch never reaches these.
    void processCollision(const btCollisionObjectWrapper*, const btCollisionObjectWrapper*,
                          const btDispatcherInfo&, btManifoldResult*) override {}
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& out) override { out.push_back(manifold_); }

  private:
    TriggerContact(btDispatcher& dispatcher, const btCollisionObject& a,
                   const btCollisionObject& b);
    btPersistentManifold* manifold_;
};

}  // namespace engine::physics_detail
