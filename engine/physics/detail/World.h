#pragma once
// The Bullet world behind engine::Physics. Internal to the physics service (and its benchmark,
// which compares our queries with bare Bullet calls); no other code includes this header.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PairTable.h"
#include "engine/physics/detail/ShapeBox.h"
#include "engine/physics/detail/ShapeKey.h"
#include "engine/physics/detail/ShapeTouch.h"

namespace engine {
class GameObject;
}

namespace engine::physics_detail {

inline btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

enum class Kind { Static, Kinematic, Dynamic };

// Where a collider's shape is, from its transform (the key is what the Bullet shape is built
// from).
struct ShapePose {
    ShapeKey key;
    Vec3 position;  // shape centre
    Quat rotation;
    Vec3 offset;  // scaled centre, in the object's rotated frame
    Vec3 scale;   // the transform's lossy scale the key and offset were worked out from
};
ShapePose PoseOf(const Collider& c, const Transform& t);  // t: the collider's transform
inline ShapePose PoseOf(const Collider& c) {
    return PoseOf(c, c.transform());
}
float SurfaceDistance(const ShapeKey& key, Vec3 position, Quat rotation, Vec3 point);

// The collider's own shape fields: a change means the shape must be looked at again.
struct ShapeFields {
    Vec3 center, size;
    float radius = 0, height = 0;
    std::int32_t direction = 0;
    bool operator==(const ShapeFields&) const = default;
};
ShapeFields FieldsOf(const Collider& c);

struct Entry {
    // What the pair tests read first, together.
    Collider* collider = nullptr;
    GameObject* go = nullptr;
    std::uint64_t id = 0;
    bool trigger = false;
    Kind kind = Kind::Static;
    // How far the shape's centre has moved, all its moves summed (not dynamic): a pair deep in
    // each other stays so while its sides' travels have not grown by more than the depth.
    double travel = 0;
    PlacedShape placed;             // key, position and rotation as the trigger test takes them
    Rigidbody* attached = nullptr;  // attachedRigidbody() at the last refresh
    // Not dynamic: the shape's box with Bullet's contact threshold (what pair tests start
    // from), and the larger box the broadphase holds (its leaf in Bullet's tree), refitted only
    // when the shape leaves it; `fitFrom` is the centre of `box` when `fat` was last set.
    Box box, fat;
    Vec3 fitFrom;

    std::size_t index = 0;
    const Transform* transform = nullptr;  // the object's, for its life
    Rigidbody* body = nullptr;             // the Rigidbody this collider is the shape of
    std::uint64_t ancestry = 0;            // the parent chain `attached` was looked up along
    std::uint64_t hierarchy = 0;           // Transform::HierarchyStamp() when `ancestry` was
    bool dirty = false;                    // rebuild at the next refresh
    bool lookUp = false;                   // look the bodies up at the next refresh
    Rigidbody* bodyOnObject = nullptr;     // the live Rigidbody on this object, looked up on change
    // What the pose was last computed from: unchanged placement and fields mean no work.
    std::uint64_t placement = 0;
    ShapeFields fields;
    bool asleep = false;  // not moved: Bullet tests it against nothing that sleeps too
    bool moved = true;    // built or moved since the last step: the next step must test it
    // Not dynamic: the broadphase holds `fat`, around the current pose.
    bool boxCurrent = false;
    // Static: Bullet's copy of the pose is behind `position`/`rotation` (SyncBulletPose).
    bool bulletPoseStale = false;
    // Whether some component of the object hears stays, as looked up when the liveness stamp
    // was `hearsStamp - 1` (0: to look up again).
    std::uint64_t hearsStamp = 0;
    bool hearsTriggerStay = false, hearsCollisionStay = false;

    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody unless kind is Static
    ShapeKey key;
    Vec3 position;
    Quat rotation;
    Vec3 offset;
    Vec3 scale;     // what `key` and `offset` were worked out from
    Vec3 velocity;  // dynamic: at the start of the last step

    // Body settings as last applied.
    float mass = 0;
    bool useGravity = true, freezeRotation = false;
    float drag = 0, angularDrag = 0;

    btRigidBody* rigid() const {
        return kind == Kind::Static ? nullptr : static_cast<btRigidBody*>(object.get());
    }
};

// A collider without a body is moved in Bullet only when Bullet's narrowphase is about to read
// its pose: most are triggers, or parts far from every dynamic body, whose pose Bullet never
// reads.
inline void SyncBulletPose(Entry& e) {
    if (!e.bulletPoseStale) return;
    e.bulletPoseStale = false;
    e.object->setWorldTransform(btTransform(ToBt(e.rotation), ToBt(e.position)));
}

struct JointEntry {
    CharacterJoint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* a = nullptr;
    btRigidBody* b = nullptr;
};

class World {
  public:
    static World& Instance();

    void Add(Collider& c);
    // `notify`: queue exit callbacks for the collider's pairs (false from destructors).
    void Remove(Collider& c, bool notify);
    void RigidbodyChanged(Rigidbody& rb);
    void RigidbodyGone(Rigidbody& rb);
    void AddJoint(CharacterJoint& j);
    void RemoveJoint(CharacterJoint& j);

    void Step(double dt);
    void SyncTransforms();

    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                 bool triggers);
    std::size_t OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                              LayerMask mask, bool triggers);

    void SetGravity(Vec3 g);
    Vec3 gravity() const { return gravity_; }
    std::size_t ColliderCount() const { return entries_.size(); }
    std::size_t JointCount() const;
    btDiscreteDynamicsWorld& bullet() { return *world_; }
    btRigidBody* BodyOf(const Rigidbody& rb) const;

    // Whether two colliders may ever touch: pairs with a trigger, and solid pairs with a
    // dynamic body; parts of one object or one body never pair.
    static bool MayPair(const Entry& a, const Entry& b);
    // Whether the pair of a trigger is among those whose broadphase boxes overlap.
    bool HasTriggerPair(const Entry& a, const Entry& b) const;
    // Bullet's dispatcher calls this once it has been through its pairs (all of them solid):
    // the trigger pairs get their exact shape test, at the poses Bullet's narrowphase saw.
    void TestTriggerPairs();

  private:
    World();

    enum class Phase { Enter, Stay, Exit };
    struct Event {
        Phase phase;
        bool trigger;
        std::shared_ptr<Component> keepA, keepB;
        std::shared_ptr<GameObject> goA, goB;
        Collider* a;  // the lower entry id
        Collider* b;
        std::uint64_t idA, idB;
        std::vector<ContactPoint> contacts;  // as seen from a
        Vec3 velocityA, velocityB;
    };

    // True when the entry was rebuilt or moved (so it must be tested against its neighbours).
    bool Refresh(Entry& e, std::vector<GameObject*>* released, bool lookUp = true);
    void SetAwake(Entry& e, bool awake);
    void RefreshObject(GameObject& go);
    // A body on `go` came or went: its colliders and those below look theirs up again.
    static void LookUpAgainUnder(GameObject& go);
    void Rebuild(Entry& e, const ShapePose& pose, Kind kind, Rigidbody* body,
                 std::vector<GameObject*>* released);
    void ApplyBodySettings(Entry& e, Rigidbody& rb);
    // Not dynamic: works out the shape's box and gives the broadphase a larger one when the
    // shape has left the one it holds.
    void FitBox(Entry& e);
    void Detach(Entry& e);
    void DropJointsOf(const btRigidBody* body);
    void SyncJoints();
    void ApplyForces(bool first);
    void WriteBack();
    // Bullet's narrowphase for solid pairs (Bullet's pair cache holds no trigger pairs).
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);
    bool HearsStayNow(Entry& e, bool trigger) const {
        // Whether a component hears stays changes only when components come or go, or when a
        // stay reaches a default callback (ForgetHearing); nothing is delivered while the step
        // collects its events.
        const std::uint64_t now = Component::LivenessStamp() + 1;
        if (e.hearsStamp != now) LookUpHearing(e, now);
        return trigger ? e.hearsTriggerStay : e.hearsCollisionStay;
    }
    static void LookUpHearing(Entry& e, std::uint64_t now);
    // The trigger pair (a record of `triggerPairs_`) no longer holds its record in `pairs_`:
    // that record stays only while the steps stamp it.
    void Release(PairTable::Record& triggerPair);
    // A stay reached the object's components: a default callback may have silenced one.
    static void ForgetHearing(GameObject& go);
    void CollectEvents(std::vector<Event>& out);
    void Touching(Entry& e0, Entry& e1, bool trigger, const btPersistentManifold* m,
                  std::vector<Event>& out);
    Event MakeEvent(Phase phase, bool trigger, Entry& a, Entry& b) const;
    void Deliver(const Event& ev);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;

    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<Entry*> dynamic_;
    // What Bullet's box pass boxes at the next step (see DynamicsWorld), in Bullet's order.
    std::vector<btCollisionObject*> toBox_;
    std::vector<std::pair<int, Entry*>> writeOrder_;  // WriteBack's, kept to reuse its memory
    std::vector<std::unique_ptr<JointEntry>> joints_;
    // The pairs that touched at the last step; a record is kept while the steps stamp it, or
    // while its trigger pair holds it (`held`, see triggerPairs_).
    PairTable pairs_;
    // The pairs of triggers whose broadphase boxes overlap, as Bullet's tree reports them (its
    // own pair cache keeps only solid pairs): a pair leaves when its boxes part or a side
    // leaves Bullet. `hint` finds the pair's record in `pairs_`; `held` tells that record is
    // held (its `held` is set too): the pair touches and nobody hears it stay, so the record
    // stands without being stamped at each step. A held pair deep in each other is not looked
    // at again while the sides' summed `travel` stays under `until` and the components' liveness
    // stamp is still `stamp`.
    PairTable triggerPairs_;
    // Trigger pairs found touching by the latest sub-step (lower id first).
    std::vector<std::pair<Entry*, Entry*>> touchingTriggers_;
    // Whether the sub-step running is the last of its step: only it decides trigger contacts.
    bool lastSubStep_ = true;
    std::vector<Event> pendingExits_;
    std::uint64_t nextId_ = 1;
    std::uint64_t stamp_ = 0;
    bool lookupsStale_ = true;  // a body was destroyed: every collider looks its body up again
    Vec3 gravity_ = Physics::kDefaultGravity;
};

}  // namespace engine::physics_detail
