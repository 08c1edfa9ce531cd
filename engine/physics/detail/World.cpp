#include "engine/physics/detail/World.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log/Guard.h"
#include "engine/physics/detail/ConeTwistJoint.h"
#include "engine/physics/detail/ConstraintSolver.h"
#include "engine/physics/detail/ContactSearch.h"
#include "engine/physics/detail/DynamicsWorld.h"
#include "engine/physics/detail/ProxyStage.h"
#include "engine/physics/detail/RayWalk.h"
#include "engine/physics/detail/RoundContacts.h"
#include "engine/physics/detail/ShapeTouch.h"
#include "engine/scene/GameObject.h"

namespace engine::physics_detail {
namespace {

constexpr float kMinExtent = 1e-4f;
constexpr float kMaxSubStep = 1.0f / 60.0f;
// A long frame (a stall in windowed play) is cut to this many sub-steps and the rest of its
// time dropped, so that one slow frame cannot make the next one slower.
constexpr int kMaxSubSteps = 4;
// Solid pairs count as touching up to this gap, so resting contacts do not flicker.
constexpr float kContactSlop = 0.01f;
constexpr float kTeleportDistance = 1e-3f;
constexpr float kBroadphaseMargin = 0.3f;
// The broadphase box of a collider moved by other code (animation, game code) is kept this much
// larger than its shape, and set again only when the shape leaves it: an animated limb costs
// Bullet's tree nothing from one step to the next.
constexpr float kPosedMargin = 0.2f;
// It also reaches ahead along the way the shape went since its box was last set, this many
// times as far (up to kMaxLead): a walking enemy's parts leave their boxes a few times less often.
constexpr float kLead = 2.0f;
constexpr float kMaxLead = 1.5f;
// Broadphase groups: the filter below rejects a pair of two plain solids (neither a trigger nor
// a dynamic body) from these bits alone, without looking at the entries.
constexpr int kSolidGroup = 1, kTriggerGroup = 2, kDynamicGroup = 4;

Entry* EntryOf(const btCollisionObject* o) {
    return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
}

bool LayerIn(const GameObject& go, LayerMask mask) {
    return go.layer >= 0 && go.layer < 32 && ((mask >> go.layer) & 1u) != 0;
}

Rigidbody* LiveBodyOn(const GameObject& go) {
    for (auto& c : go.Components())
        if (auto* rb = ComponentCast<Rigidbody>(c.get()); rb && rb->IsLive()) return rb;
    return nullptr;
}

// Identifies the chain of transforms from `t` up to its root: the attached body can change
// only with it (or when a body comes or goes, which marks every look-up stale).
std::uint64_t AncestryOf(const Transform& t) {
    std::uint64_t n = 1469598103934665603ull;
    for (const Transform* p = &t; p; p = p->parent())
        n = (n ^ reinterpret_cast<std::uintptr_t>(p)) * 1099511628211ull;
    return n;
}

bool HearsStay(const GameObject& go, bool trigger) {
    for (auto& c : go.Components())
        if (c->IsLive() && c->HearsStay(trigger)) return true;
    return false;
}

// Where a shape is now: a dynamic body's pose moves within the sub-steps of a step (worked
// out into `scratch`).
const PlacedShape& PlacedNow(const Entry& e, PlacedShape& scratch) {
    if (e.kind != Kind::Dynamic) return e.placed;
    const btTransform& t = e.object->getWorldTransform();
    scratch = Place(e.key, FromBt(t.getOrigin()), FromBt(t.getRotation()));
    return scratch;
}

// The box around the shape itself: World's for what it moves, Bullet's (of this sub-step) for
// dynamic bodies.
Box ShapeBoxOf(const Entry* e, const btBroadphaseProxy& p) {
    if (e && e->kind != Kind::Dynamic) return e->box;
    return {FromBt(p.m_aabbMin), FromBt(p.m_aabbMax)};
}
Box ShapeBoxOf(const Entry& e) {
    return e.kind != Kind::Dynamic ? e.box : ShapeBoxOf(nullptr, *e.object->getBroadphaseHandle());
}

// Bullet's isActive. A collider without a body is awake exactly when it moved (SetAwake): only
// our code sets its state, so the entry answers without a look at Bullet's object.
bool AwakeNow(const Entry& e) {
    return e.kind == Kind::Static ? !e.asleep : e.object->isActive();
}

const btDbvtNode& LeafOf(const Entry& e) {
    return *static_cast<const btDbvtProxy*>(e.object->getBroadphaseHandle())->leaf;
}

// The events of a step go out pair by pair in the order of the pairs' entry ids (the order in
// which the colliders joined the world), whatever order Bullet finds the pairs in.
template <class Event>
void SortByPair(std::vector<Event>& events, std::size_t from) {
    std::stable_sort(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(),
                     [](const Event& x, const Event& y) {
                         return x.idA != y.idA ? x.idA < y.idA : x.idB < y.idB;
                     });
}

int Depth(const GameObject& go) {
    int d = 0;
    for (const Transform* t = go.transform().parent(); t; t = t->parent()) ++d;
    return d;
}

float MaxAbs(float a, float b) {
    return std::max(std::abs(a), std::abs(b));
}
float Component(Vec3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& k) {
    switch (k.type) {
        case Collider::ShapeType::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(k.half));
            box->setMargin(BoxMargin(k));
            return box;
        }
        case Collider::ShapeType::Sphere:
            return std::make_unique<btSphereShape>(k.radius);
        case Collider::ShapeType::Capsule: {
            float h = k.halfSegment * 2.0f;
            if (k.axis == 0) return std::make_unique<btCapsuleShapeX>(k.radius, h);
            if (k.axis == 2) return std::make_unique<btCapsuleShapeZ>(k.radius, h);
            return std::make_unique<btCapsuleShape>(k.radius, h);
        }
    }
    return nullptr;
}

// Decides which broadphase pairs Bullet keeps: solid pairs with a dynamic body. The pairs of
// triggers go to the world's own list instead, so that Bullet's pair walk (and its pair upkeep)
// is only about the pairs its narrowphase handles.
struct PairFilter : btOverlapFilterCallback {
    explicit PairFilter(PairTable& triggers) : triggerPairs(triggers) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) &
             (kTriggerGroup | kDynamicGroup)) == 0)
            return false;
        Entry* a = EntryOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        Entry* b = EntryOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b || !World::MayPair(*a, *b)) return false;
        if (!a->trigger && !b->trigger) return true;
        if (b->id < a->id) std::swap(a, b);
        bool made = false;
        PairTable::Record& r = triggerPairs.Insert(a->id, b->id, made);
        if (made) {
            r.a = a;
            r.b = b;
        }
        return false;
    }
    PairTable& triggerPairs;
};

// Bullet's dispatcher, followed by the trigger pairs of the same sub-step.
struct PairDispatcher final : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override {
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
        World::Instance().TestTriggerPairs();
    }
};

// First entry of a ray into a shape, in the shape's frame (o, d unit). False when the ray
// misses, or starts inside (a collider around the origin is not hit).
bool RayShape(const ShapeKey& k, Vec3 o, Vec3 d, float& t, Vec3& n) {
    switch (k.type) {
        case Collider::ShapeType::Box: {
            float tNear = -std::numeric_limits<float>::infinity();
            float tFar = std::numeric_limits<float>::infinity();
            int axis = -1;
            const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z};
            const float ha[3] = {k.half.x, k.half.y, k.half.z};
            for (int i = 0; i < 3; ++i) {
                if (std::abs(da[i]) < 1e-12f) {
                    if (std::abs(oa[i]) > ha[i]) return false;
                    continue;
                }
                float inv = 1.0f / da[i];
                float t0 = (-ha[i] - oa[i]) * inv, t1 = (ha[i] - oa[i]) * inv;
                if (t0 > t1) std::swap(t0, t1);
                if (t0 > tNear) {
                    tNear = t0;
                    axis = i;
                }
                tFar = std::min(tFar, t1);
                if (tNear > tFar) return false;
            }
            if (axis < 0 || tNear < 0) return false;
            t = tNear;
            n = {};
            float sign = da[axis] > 0 ? -1.0f : 1.0f;
            (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
            return true;
        }
        case Collider::ShapeType::Sphere: {
            float b = Dot(o, d), c = o.SqrLength() - k.radius * k.radius;
            if (c <= 0) return false;
            float disc = b * b - c;
            if (b > 0 || disc < 0) return false;
            t = -b - std::sqrt(disc);
            n = (o + d * t).Normalized();
            return true;
        }
        case Collider::ShapeType::Capsule: {
            Vec3 axis{};
            (k.axis == 0 ? axis.x : k.axis == 1 ? axis.y : axis.z) = 1.0f;
            float h = k.halfSegment, r = k.radius;
            auto segmentPoint = [&](Vec3 p) { return axis * std::clamp(Dot(p, axis), -h, h); };
            if ((o - segmentPoint(o)).SqrLength() <= r * r) return false;
            float best = std::numeric_limits<float>::infinity();
            // The side: a cylinder about the axis, between the cap centres.
            Vec3 dp = d - axis * Dot(d, axis), op = o - axis * Dot(o, axis);
            float a = dp.SqrLength();
            if (a > 1e-12f) {
                float b = Dot(op, dp), c = op.SqrLength() - r * r;
                float disc = b * b - a * c;
                if (disc >= 0) {
                    float tc = (-b - std::sqrt(disc)) / a;
                    float along = Dot(o + d * tc, axis);
                    if (tc >= 0 && std::abs(along) <= h) best = tc;
                }
            }
            // The caps: spheres at both ends.
            for (float end : {-h, h}) {
                Vec3 oc = o - axis * end;
                float b = Dot(oc, d), c = oc.SqrLength() - r * r;
                float disc = b * b - c;
                if (disc < 0) continue;
                float ts = -b - std::sqrt(disc);
                if (ts >= 0 && ts < best) best = ts;
            }
            if (!(best < std::numeric_limits<float>::infinity())) return false;
            t = best;
            Vec3 p = o + d * t;
            n = (p - segmentPoint(p)).Normalized();
            return true;
        }
    }
    return false;
}

// Walks the broadphase along the ray and intersects each candidate exactly; the ray is cut at
// the nearest hit so far, which prunes the rest of the walk.
struct RayCallback : btBroadphaseRayCallback {
    RayCallback(Vec3 o, Vec3 d, float length) : origin(o), dir(d) {
        const float da[3] = {d.x, d.y, d.z};
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = da[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / da[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        const Entry* e = EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!e || (e->trigger && !triggers) || !LayerIn(*e->go, mask)) return true;
        Quat inv = e->rotation.Inverse();
        float t = 0;
        Vec3 n;
        if (!RayShape(e->key, inv * (origin - e->position), inv * dir, t, n)) return true;
        if (t > m_lambda_max) return true;
        // Shapes hit at the same distance (one standing inside the other): the one that joined
        // the world first, whatever order the walk meets them in.
        if (hit && (t > distance || (t == distance && e->id > hit->id))) return true;
        hit = e;
        distance = t;
        normal = e->rotation * n;
        m_lambda_max = t;
        return true;
    }
    Vec3 origin, dir;
    LayerMask mask = kAllLayers;
    bool triggers = true;
    const Entry* hit = nullptr;
    float distance = 0;
    Vec3 normal;
};

struct SphereCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        const Entry* e = EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!e || (e->trigger && !triggers) || !LayerIn(*e->go, mask)) return true;
        if (SurfaceDistance(e->key, e->position, e->rotation, center) <= radius)
            found->push_back(e);
        return true;
    }
    Vec3 center;
    float radius = 0;
    LayerMask mask = kAllLayers;
    bool triggers = true;
    std::vector<const Entry*>* found = nullptr;
};

btTransform PoseTransform(Vec3 p, Quat q) {
    return btTransform(ToBt(q), ToBt(p));
}

}  // namespace

ShapeFields FieldsOf(const Collider& c) {
    ShapeFields f;
    f.center = c.center;
    switch (c.shapeType()) {
        case Collider::ShapeType::Box:
            f.size = static_cast<const BoxCollider&>(c).size;
            break;
        case Collider::ShapeType::Sphere:
            f.radius = static_cast<const SphereCollider&>(c).radius;
            break;
        case Collider::ShapeType::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            f.radius = cap.radius;
            f.height = cap.height;
            f.direction = cap.direction;
            break;
        }
    }
    return f;
}

ShapePose PoseOf(const Collider& c, const Transform& t) {
    const Vec3 s = t.lossyScale();
    ShapePose pose;
    pose.scale = s;
    pose.rotation = t.rotation();
    pose.offset = Scale(c.center, s);
    pose.position = t.position() + pose.rotation * pose.offset;
    ShapeKey& k = pose.key;
    k.type = c.shapeType();
    switch (k.type) {
        case Collider::ShapeType::Box: {
            Vec3 size = static_cast<const BoxCollider&>(c).size;
            k.half = {std::max(std::abs(size.x * s.x) * 0.5f, kMinExtent),
                      std::max(std::abs(size.y * s.y) * 0.5f, kMinExtent),
                      std::max(std::abs(size.z * s.z) * 0.5f, kMinExtent)};
            break;
        }
        case Collider::ShapeType::Sphere: {
            float m = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
            k.radius =
                std::max(std::abs(static_cast<const SphereCollider&>(c).radius) * m, kMinExtent);
            break;
        }
        case Collider::ShapeType::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            k.axis = std::clamp<int>(cap.direction, 0, 2);
            float radial = k.axis == 0   ? MaxAbs(s.y, s.z)
                           : k.axis == 1 ? MaxAbs(s.x, s.z)
                                         : MaxAbs(s.x, s.y);
            k.radius = std::max(std::abs(cap.radius) * radial, kMinExtent);
            float length = std::abs(cap.height * Component(s, k.axis));
            k.halfSegment = std::max(length * 0.5f - k.radius, 0.0f);
            break;
        }
    }
    return pose;
}

float SurfaceDistance(const ShapeKey& k, Vec3 position, Quat rotation, Vec3 point) {
    Vec3 local = rotation.Inverse() * (point - position);
    switch (k.type) {
        case Collider::ShapeType::Box: {
            Vec3 d{std::max(std::abs(local.x) - k.half.x, 0.0f),
                   std::max(std::abs(local.y) - k.half.y, 0.0f),
                   std::max(std::abs(local.z) - k.half.z, 0.0f)};
            return d.Length();
        }
        case Collider::ShapeType::Sphere:
            return std::max(local.Length() - k.radius, 0.0f);
        case Collider::ShapeType::Capsule: {
            Vec3 onAxis{};
            float t = std::clamp(Component(local, k.axis), -k.halfSegment, k.halfSegment);
            (k.axis == 0 ? onAxis.x : k.axis == 1 ? onAxis.y : onAxis.z) = t;
            return std::max((local - onAxis).Length() - k.radius, 0.0f);
        }
    }
    return 0;
}

World& World::Instance() {
    static World* w = new World();  // lives as long as the process, like the scene
    return *w;
}

World::World()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<PairDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<ConstraintSolver>()),
      filter_(std::make_unique<PairFilter>(triggerPairs_)) {
    dispatcher_->setNearCallback(&World::NearCallback);
    RegisterRoundContacts(*dispatcher_);
    world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                             config_.get(), &toBox_);
    world_->setGravity(ToBt(gravity_));
    // Six solver passes, as the engine the game was tuned on uses by default: thrown ragdolls
    // are frozen two seconds after the blast, so Bullet's ten passes only made them stiffer.
    world_->getSolverInfo().m_numIterations = 6;
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // Only what is awake moves; the rest keeps its box until we move it.
    world_->setForceUpdateAllAabbs(false);
    // Broadphase boxes are kept this much larger than their shapes, so a walking collider is
    // re-sorted into Bullet's tree (and tested against its neighbours) every few steps, not at
    // every step. A process-wide Bullet setting; there is one world.
    gDbvtMargin = kBroadphaseMargin;
}

void World::SetGravity(Vec3 g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    for (auto& e : entries_)
        if (e->kind == Kind::Dynamic) {
            e->rigid()->setGravity(e->useGravity ? ToBt(g) : btVector3(0, 0, 0));
            e->rigid()->activate(true);
        }
}

std::size_t World::JointCount() const {
    std::size_t n = 0;
    for (auto& j : joints_)
        if (j->constraint) ++n;
    return n;
}

btRigidBody* World::BodyOf(const Rigidbody& rb) const {
    return rb.primary_ ? rb.primary_->rigid() : nullptr;
}

bool World::MayPair(const Entry& a, const Entry& b) {
    if (a.go == b.go || (a.attached && a.attached == b.attached)) return false;
    return a.trigger || b.trigger || a.kind == Kind::Dynamic || b.kind == Kind::Dynamic;
}

bool World::HasTriggerPair(const Entry& a, const Entry& b) const {
    return triggerPairs_.Find(std::min(a.id, b.id), std::max(a.id, b.id)) != nullptr;
}

// ---- membership ----

void World::Add(Collider& c) {
    if (c.entry_) return;
    auto e = std::make_unique<Entry>();
    e->collider = &c;
    e->go = &c.gameObject();
    e->transform = &e->go->transform();
    e->id = nextId_++;
    e->index = entries_.size();
    c.entry_ = e.get();
    entries_.push_back(std::move(e));
    // The object's own colliders look their bodies up here; a collider changes no other
    // entry's body.
    RefreshObject(c.gameObject());
}

void World::Remove(Collider& c, bool notify) {
    Entry* e = c.entry_;
    if (!e) return;
    Detach(*e);
    Rigidbody* released = nullptr;
    if (e->body && e->body->primary_ == e) {
        e->body->primary_ = nullptr;
        released = e->body;
    }
    const std::size_t first = pendingExits_.size();
    pairs_.EraseIf([&](const PairTable::Record& p) {
        if (p.a != e && p.b != e) return false;
        if (notify) {
            Event ev = MakeEvent(Phase::Exit, p.trigger, *p.a, *p.b);
            if (ev.keepA && ev.keepB && ev.goA && ev.goB) pendingExits_.push_back(std::move(ev));
        }
        return true;
    });
    SortByPair(pendingExits_, first);
    c.entry_ = nullptr;
    std::size_t i = e->index;
    GameObject* go = e->go;
    if (i + 1 != entries_.size()) {
        entries_[i] = std::move(entries_.back());
        entries_[i]->index = i;
    }
    entries_.pop_back();
    // Another solid collider of the object may take over the body.
    if (notify && released && released->IsLive()) RefreshObject(*go);
}

void World::RigidbodyChanged(Rigidbody& rb) {
    LookUpAgainUnder(rb.gameObject());
    RefreshObject(rb.gameObject());
}

void World::LookUpAgainUnder(GameObject& go) {
    // Only colliders on the object or below it can find a body there.
    for (auto& c : go.Components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->entry_)
            col->entry_->lookUp = true;
    for (auto& child : go.transform().Children())
        if (child) LookUpAgainUnder(*child);
}

void World::RigidbodyGone(Rigidbody& rb) {
    lookupsStale_ = true;
    if (!rb.primary_) return;
    rb.primary_->body = nullptr;
    rb.primary_->dirty = true;
    rb.primary_ = nullptr;
}

void World::AddJoint(CharacterJoint& j) {
    for (auto& je : joints_)
        if (je->joint == &j) return;
    auto je = std::make_unique<JointEntry>();
    je->joint = &j;
    joints_.push_back(std::move(je));
}

void World::RemoveJoint(CharacterJoint& j) {
    for (auto it = joints_.begin(); it != joints_.end(); ++it) {
        if ((*it)->joint != &j) continue;
        if ((*it)->constraint) world_->removeConstraint((*it)->constraint.get());
        joints_.erase(it);
        return;
    }
}

// ---- building bodies ----

void World::RefreshObject(GameObject& go) {
    // Two passes: a collider giving up the body lets a later one take it, and vice versa.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < go.Components().size(); ++i)
            if (auto* c = dynamic_cast<Collider*>(go.Components()[i].get()); c && c->entry_)
                Refresh(*c->entry_, nullptr);
}

bool World::Refresh(Entry& e, std::vector<GameObject*>* released, bool lookUp) {
    const Collider& c = *e.collider;
    const Transform& tf = *e.transform;
    if (lookUp) {
        e.bodyOnObject = LiveBodyOn(*e.go);
        e.attached = c.attachedRigidbody();
        e.ancestry = AncestryOf(tf);
        e.hierarchy = Transform::HierarchyStamp();
    }
    Rigidbody* rb = e.bodyOnObject;
    bool primary = rb && !c.isTrigger && (!rb->primary_ || rb->primary_ == &e);
    Kind kind = !primary ? Kind::Static : rb->isKinematic ? Kind::Kinematic : Kind::Dynamic;
    Rigidbody* body = primary ? rb : nullptr;
    const std::uint64_t placement = tf.PlacementStamp();
    const ShapeFields fields = FieldsOf(c);
    bool same = !e.dirty && e.object && kind == e.kind && body == e.body &&
                c.isTrigger == e.trigger && placement == e.placement && fields == e.fields &&
                (kind != Kind::Dynamic || rb->mass == e.mass);
    if (same) {
        // Nothing it is built from has changed: no pose to compute (the common case).
        if (body) ApplyBodySettings(e, *body);
        return false;
    }
    if (!lookUp && e.hierarchy != Transform::HierarchyStamp()) {
        // The parent may have changed: look the body up again only then.
        e.hierarchy = Transform::HierarchyStamp();
        const std::uint64_t ancestry = AncestryOf(tf);
        if (ancestry != e.ancestry) {
            e.attached = c.attachedRigidbody();
            e.ancestry = ancestry;
        }
    }
    const bool built = !e.dirty && e.object && kind == e.kind && body == e.body &&
                       c.isTrigger == e.trigger && (kind != Kind::Dynamic || rb->mass == e.mass);
    const bool sameFields = fields == e.fields;
    e.placement = placement;
    e.fields = fields;
    Vec3 position;
    Quat rotation;
    if (built && sameFields && tf.lossyScale() == e.scale) {
        // Only the placement changed (a moved collider, the common case): the shape and its
        // scaled centre are those of the last pose.
        rotation = tf.rotation();
        position = tf.position() + rotation * e.offset;
    } else {
        const ShapePose pose = PoseOf(c, tf);
        if (!built || !(pose.key == e.key)) {
            Rebuild(e, pose, kind, body, released);
            e.moved = true;
            return true;
        }
        e.offset = pose.offset;
        e.scale = pose.scale;
        position = pose.position;
        rotation = pose.rotation;
    }
    if (body) ApplyBodySettings(e, *body);
    const float went = Distance(position, e.position);
    bool moved = went > kTeleportDistance || std::abs(Dot(rotation, e.rotation)) < 1.0f - 1e-6f;
    if (kind == Kind::Dynamic) {
        // The transform was moved by hand since the last write-back: teleport the body.
        if (!moved) return false;
        btRigidBody* r = e.rigid();
        r->setWorldTransform(PoseTransform(position, rotation));
        r->setInterpolationWorldTransform(r->getWorldTransform());
        r->activate(true);
    } else {
        if (!moved && kind == Kind::Static) return false;
        if (kind == Kind::Static)
            e.bulletPoseStale = true;
        else
            e.object->setWorldTransform(PoseTransform(position, rotation));
    }
    e.travel += went;
    e.position = position;
    e.rotation = rotation;
    MovePlaced(e.placed, position, rotation);
    if (kind == Kind::Dynamic)
        world_->updateSingleAabb(e.object.get());
    else
        FitBox(e);
    e.moved = true;
    return true;
}

void World::FitBox(Entry& e) {
    e.box = BoundsOf(e.placed, gContactBreakingThreshold);
    if (e.boxCurrent && Contains(e.fat, e.box)) {
        // The leaf holds it: only listed among this step's moved proxies, as Bullet's setAabb
        // does (the step's box pass then leaves it alone). In the tree of still objects its
        // box stays where it is, which is sound: pairs are found when a box changes.
        auto& proxy = *static_cast<btDbvtProxy*>(e.object->getBroadphaseHandle());
        if (proxy.stage != btDbvtBroadphase::STAGECOUNT) Refile(*broadphase_, proxy);
        return;
    }
    const Vec3 from = e.fitFrom;
    e.fitFrom = (e.box.min + e.box.max) * 0.5f;
    e.fat = Grown(e.box, kPosedMargin);
    if (e.boxCurrent) {
        const Vec3 went = e.fitFrom - from;
        auto lead = [](float& min, float& max, float along) {
            const float ahead = std::clamp(along * kLead, -kMaxLead, kMaxLead);
            (ahead > 0 ? max : min) += ahead;
        };
        lead(e.fat.min.x, e.fat.max.x, went.x);
        lead(e.fat.min.y, e.fat.max.y, went.y);
        lead(e.fat.min.z, e.fat.max.z, went.z);
    }
    const Vec3 size = e.fat.max - e.fat.min;
    if (!e.object->isStaticObject() && !(size.SqrLength() < 1e12f)) {
        // Bullet refuses a box too large to be true and takes the object out of the simulation.
        world_->updateSingleAabb(e.object.get());
        e.boxCurrent = false;
        return;
    }
    auto& proxy = *static_cast<btDbvtProxy*>(e.object->getBroadphaseHandle());
    const btVector3 min = ToBt(e.fat.min), max = ToBt(e.fat.max);
    SetLeaf(*broadphase_, proxy, min, max);
    e.boxCurrent = true;
}

void World::SetAwake(Entry& e, bool awake) {
    if (e.asleep != awake || !e.object) return;
    e.asleep = !awake;
    // Awake never falls asleep by itself: only we decide what stood still.
    e.object->forceActivationState(awake ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
}

void World::Rebuild(Entry& e, const ShapePose& pose, Kind kind, Rigidbody* body,
                    std::vector<GameObject*>* released) {
    btVector3 keepVelocity(0, 0, 0), keepSpin(0, 0, 0);
    bool keepMotion = e.kind == Kind::Dynamic && kind == Kind::Dynamic && e.object;
    if (keepMotion) {
        keepVelocity = e.rigid()->getLinearVelocity();
        keepSpin = e.rigid()->getAngularVelocity();
    }
    Detach(e);
    if (e.body && e.body != body && e.body->primary_ == &e) {
        e.body->primary_ = nullptr;
        if (released) released->push_back(e.go);
    }
    if (!e.shape || !(pose.key == e.key)) e.shape = MakeShape(pose.key);
    e.key = pose.key;
    e.kind = kind;
    e.body = body;
    e.trigger = e.collider->isTrigger;
    e.dirty = false;
    e.bulletPoseStale = false;
    e.asleep = false;
    e.boxCurrent = false;  // Bullet boxes a new object without its contact threshold
    e.position = pose.position;
    e.rotation = pose.rotation;
    e.placed = Place(e.key, e.position, e.rotation);
    e.offset = pose.offset;
    e.scale = pose.scale;
    if (body) body->primary_ = &e;

    btTransform start = PoseTransform(pose.position, pose.rotation);
    if (kind == Kind::Static) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(e.shape.get());
        o->setWorldTransform(start);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (e.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        o->setUserPointer(&e);
        o->forceActivationState(DISABLE_DEACTIVATION);
        e.object = std::move(o);
        world_->addCollisionObject(e.object.get(), e.trigger ? kTriggerGroup : kSolidGroup, -1);
        FitBox(e);
        return;
    }
    float mass = kind == Kind::Dynamic ? std::max(body->mass, 1e-4f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (kind == Kind::Dynamic) e.shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e.shape.get(), inertia);
    info.m_startWorldTransform = start;
    auto r = std::make_unique<btRigidBody>(info);
    r->setFlags(r->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (kind == Kind::Kinematic)
        r->setCollisionFlags(r->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    r->setUserPointer(&e);
    // A dynamic body that comes to rest sleeps, as in any physics engine: it costs nothing
    // until something touches it or code pushes, moves or changes it (each wakes it).
    // Kinematic bodies follow their transforms; SyncTransforms decides when they sleep.
    r->forceActivationState(kind == Kind::Dynamic ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    btRigidBody* raw = r.get();
    e.object = std::move(r);
    e.mass = body->mass;
    world_->addRigidBody(raw, kind == Kind::Dynamic ? kDynamicGroup : kSolidGroup, -1);
    // Force every setting below to apply to the new body.
    e.useGravity = !body->useGravity;
    e.freezeRotation = !body->freezeRotation;
    e.drag = -1;
    ApplyBodySettings(e, *body);
    if (keepMotion) {
        raw->setLinearVelocity(keepVelocity);
        raw->setAngularVelocity(keepSpin);
    }
    if (kind != Kind::Dynamic) FitBox(e);
}

void World::ApplyBodySettings(Entry& e, Rigidbody& rb) {
    btRigidBody* r = e.rigid();
    if (!r || e.kind != Kind::Dynamic) return;
    if (e.useGravity != rb.useGravity) {
        e.useGravity = rb.useGravity;
        r->setGravity(rb.useGravity ? ToBt(gravity_) : btVector3(0, 0, 0));
        r->activate(true);
    }
    if (e.drag != rb.drag || e.angularDrag != rb.angularDrag) {
        e.drag = rb.drag;
        e.angularDrag = rb.angularDrag;
        r->setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
        r->activate(true);
    }
    if (e.freezeRotation != rb.freezeRotation) {
        e.freezeRotation = rb.freezeRotation;
        r->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
        r->activate(true);
    }
}

void World::Detach(Entry& e) {
    if (!e.object) return;
    // As Bullet forgets the pairs of an object it no longer holds.
    triggerPairs_.EraseIf([&](PairTable::Record& p) {
        if (p.a != &e && p.b != &e) return false;
        Release(p);
        return true;
    });
    std::erase(toBox_, e.object.get());
    if (btRigidBody* r = e.rigid()) {
        DropJointsOf(r);
        world_->removeRigidBody(r);
    } else {
        world_->removeCollisionObject(e.object.get());
    }
    e.object.reset();
}

void World::DropJointsOf(const btRigidBody* body) {
    for (auto& j : joints_) {
        if (!j->constraint || (j->a != body && j->b != body)) continue;
        world_->removeConstraint(j->constraint.get());
        j->constraint.reset();
        j->a = j->b = nullptr;
    }
}

void World::SyncJoints() {
    for (auto& j : joints_) {
        CharacterJoint& cj = *j->joint;
        Rigidbody* own = LiveBodyOn(cj.gameObject());
        btRigidBody* a = own ? BodyOf(*own) : nullptr;
        Rigidbody* other = cj.connectedBody.Get();
        btRigidBody* b = other && other->IsLive() ? BodyOf(*other) : nullptr;
        bool ready = a && (cj.connectedBody.IsNull() || b) && a != b;
        if (j->constraint && (!ready || j->a != a || j->b != b)) {
            world_->removeConstraint(j->constraint.get());
            j->constraint.reset();
        }
        if (!ready || j->constraint) continue;
        const Transform& t = cj.transform();
        Vec3 axis = (t.rotation() * cj.axis).Normalized();
        if (axis.SqrLength() < 1e-12f) axis = t.right();
        btVector3 x(1, 0, 0), w = ToBt(axis);
        btQuaternion q =
            x.dot(w) < -0.9999f ? btQuaternion(btVector3(0, 1, 0), SIMD_PI) : shortestArcQuat(x, w);
        btTransform frame(q, ToBt(t.TransformPoint(cj.anchor)));
        btTransform frameA = a->getWorldTransform().inverse() * frame;
        // Bullet's one-body form pins to the world origin; pin to the anchor instead.
        btRigidBody& pin = b ? *b : btTypedConstraint::getFixedBody();
        btTransform frameB = pin.getWorldTransform().inverse() * frame;
        auto c = std::make_unique<ConeTwistJoint>(*a, pin, frameA, frameB);
        constexpr float kRad = SIMD_PI / 180.0f;
        c->setLimit(cj.swingLimit * kRad, cj.swingLimit * kRad, cj.twistLimit * kRad);
        world_->addConstraint(c.get(), !cj.enableCollision);
        a->activate(true);
        if (b) b->activate(true);
        j->constraint = std::move(c);
        j->a = a;
        j->b = b;
    }
}

// ---- stepping ----

void World::SyncTransforms() {
    std::vector<GameObject*> released;
    dynamic_.clear();
    const bool lookUp = lookupsStale_;
    lookupsStale_ = false;
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The entries, their colliders and transforms lie all over the heap: ask for the next
        // ones early (an entry four ahead, then what the entry two ahead points at).
        if (i + 4 < n) __builtin_prefetch(entries_[i + 4].get());
        if (i + 2 < n) {
            const Entry& next = *entries_[i + 2];
            __builtin_prefetch(next.collider);
            __builtin_prefetch(next.transform);
        }
        Entry& e = *entries_[i];
        Refresh(e, &released, lookUp || e.lookUp);
        e.lookUp = false;
        // What stood still since the last step sleeps: Bullet then tests it only against what
        // is awake, so static geometry and idle triggers cost nothing.
        if (e.kind != Kind::Dynamic) SetAwake(e, e.moved);
        e.moved = false;
    }
    for (GameObject* go : released) RefreshObject(*go);
    toBox_.clear();
    for (auto& e : entries_) {
        if (e->kind == Kind::Dynamic) dynamic_.push_back(e.get());
        if (e->object && (e->kind == Kind::Dynamic || !e->boxCurrent))
            toBox_.push_back(e->object.get());
    }
    const auto before = [](const btCollisionObject* a, const btCollisionObject* b) {
        return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    };
    if (!std::is_sorted(toBox_.begin(), toBox_.end(), before))
        std::sort(toBox_.begin(), toBox_.end(), before);
}

void World::ApplyForces(bool first) {
    for (Entry* e : dynamic_) {
        Rigidbody& rb = *e->body;
        btRigidBody* r = e->rigid();
        const Vec3 none{};
        if (first &&
            (rb.setVelocity_ || rb.setAngularVelocity_ || !(rb.impulse_ == none) ||
             !(rb.torqueImpulse_ == none) || !(rb.force_ == none) || !(rb.torque_ == none)))
            r->activate(true);
        r->applyCentralForce(ToBt(rb.force_));
        r->applyTorque(ToBt(rb.torque_));
        if (!first) continue;
        if (rb.setVelocity_) r->setLinearVelocity(ToBt(rb.velocity_));
        if (rb.setAngularVelocity_) r->setAngularVelocity(ToBt(rb.angularVelocity_));
        r->applyCentralImpulse(ToBt(rb.impulse_));
        r->applyTorqueImpulse(ToBt(rb.torqueImpulse_));
    }
}

void World::WriteBack() {
    // Parents first, so that a child's world pose is set after its parent has moved. The
    // bodies are nearly always in that order already (the parts of one ragdoll at one depth).
    auto& order = writeOrder_;
    order.clear();
    for (Entry* e : dynamic_) order.emplace_back(Depth(*e->go), e);
    const auto shallower = [](const auto& x, const auto& y) { return x.first < y.first; };
    if (!std::is_sorted(order.begin(), order.end(), shallower))
        std::stable_sort(order.begin(), order.end(), shallower);
    for (auto& [depth, e] : order) {
        if (!e->rigid()->isActive()) continue;  // asleep: where it was
        const btTransform& t = e->rigid()->getWorldTransform();
        Quat q = FromBt(t.getRotation()).Normalized();
        Vec3 p = FromBt(t.getOrigin());
        e->go->transform().SetPositionAndRotation(p - q * e->offset, q);
        e->position = p;
        e->rotation = q;
        e->placed = Place(e->key, p, q);
        e->placement = e->go->transform().PlacementStamp();
        world_->updateSingleAabb(e->object.get());
    }
}

void World::Step(double dt) {
    if (!(dt > 0)) return;
    SyncTransforms();
    SyncJoints();
    for (Entry* e : dynamic_) e->velocity = FromBt(e->rigid()->getLinearVelocity());
    int n = std::max(1, static_cast<int>(std::ceil(dt / kMaxSubStep - 1e-6)));
    double simulated = dt;
    if (n > kMaxSubSteps) {
        n = kMaxSubSteps;
        simulated = kMaxSubSteps * static_cast<double>(kMaxSubStep);
    }
    btScalar h = static_cast<btScalar>(simulated / n);
    for (int s = 0; s < n; ++s) {
        ApplyForces(s == 0);
        // Trigger contacts are what the last sub-step finds.
        lastSubStep_ = s == n - 1;
        touchingTriggers_.clear();
        world_->stepSimulation(h, 0, h);
    }
    for (auto& e : entries_)
        if (Rigidbody* rb = e->body) {
            rb->force_ = rb->torque_ = rb->impulse_ = rb->torqueImpulse_ = Vec3{};
            rb->setVelocity_ = rb->setAngularVelocity_ = false;
        }
    WriteBack();

    std::vector<Event> events;
    events.swap(pendingExits_);
    CollectEvents(events);
    for (const Event& ev : events) Deliver(ev);
}

World::Event World::MakeEvent(Phase phase, bool trigger, Entry& a, Entry& b) const {
    Event ev{phase,
             trigger,
             a.collider->weak_from_this().lock(),
             b.collider->weak_from_this().lock(),
             a.go->weak_from_this().lock(),
             b.go->weak_from_this().lock(),
             a.collider,
             b.collider,
             a.id,
             b.id,
             {},
             {},
             {}};
    if (a.kind == Kind::Dynamic) ev.velocityA = a.velocity;
    if (b.kind == Kind::Dynamic) ev.velocityB = b.velocity;
    return ev;
}

void World::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                         const btDispatcherInfo& info) {
    Entry* e0 = EntryOf(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
    Entry* e1 = EntryOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    // Broadphase boxes are larger than the shapes (kBroadphaseMargin, kPosedMargin): pairs
    // whose own boxes are apart cannot touch.
    const bool near = Overlap(ShapeBoxOf(e0, *pair.m_pProxy0), ShapeBoxOf(e1, *pair.m_pProxy1));
    // A solid pair apart needs Bullet only to clear contacts it still holds. The gap test of
    // NeedsContactSearch and Bullet's search both read Bullet's poses.
    auto sync = [&] {
        if (e0) SyncBulletPose(*e0);
        if (e1) SyncBulletPose(*e1);
    };
    if (near) sync();
    if (NeedsContactSearch(pair, e0 ? &e0->key : nullptr, e1 ? &e1->key : nullptr, near)) {
        sync();
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    }
}

void World::TestTriggerPairs() {
    if (!lastSubStep_) return;
    const std::uint64_t coming = stamp_ + 1;
    // Nothing comes or goes while the step runs: whether a side hears stays is looked up once
    // for the pass.
    const std::uint64_t liveness = Component::LivenessStamp();
    const std::uint64_t hearing = liveness + 1;
    const auto hearsStay = [hearing](Entry& e) {
        if (e.hearsStamp != hearing) LookUpHearing(e, hearing);
        return e.hearsTriggerStay;
    };
    triggerPairs_.EraseIf([&](PairTable::Record& p) {
        Entry& a = *p.a;
        Entry& b = *p.b;
        // Held, its balls overlapping by more than the two shapes have moved since, and no
        // component has come or gone (only that can make a side hear stays): still held.
        if (p.held && p.stamp == liveness && a.travel + b.travel < p.until) return false;
        // A trigger is never a body, so no joint exempts the pair (Bullet's checkCollideWith).
        const bool awake = AwakeNow(a) || AwakeNow(b);
        const bool posed = a.kind != Kind::Dynamic && b.kind != Kind::Dynamic;
        // Most pairs are deep in each other (a trigger around its own object's parts): the
        // balls inside both shapes overlap, so their boxes, which hold the shapes, overlap too.
        const bool deep = awake && posed && BallsOverlap(a.placed, b.placed);
        if (awake && !deep) {
            if (!Overlap(ShapeBoxOf(a), ShapeBoxOf(b))) {
                Release(p);
                // Apart. Bullet's tree reports the pair again only when one of its boxes grows
                // into the other: keep it while they overlap.
                return !Intersect(LeafOf(a).volume, LeafOf(b).volume);
            }
            bool touching;
            if (posed) {
                touching = ShapesTouch(a.placed, b.placed);
            } else {
                PlacedShape scratchA, scratchB;
                touching = ShapesTouch(PlacedNow(a, scratchA), PlacedNow(b, scratchB));
            }
            if (!touching) {
                Release(p);
                return false;
            }
        }
        // Touching (or both asleep: nothing moved, the pair is as it was). A pair that stays
        // touching, unheard, holds its record in `pairs_` (which CollectEvents then keeps
        // without a stamp): nothing to do until it parts or a side hears it stay.
        const bool heard = hearsStay(a) || hearsStay(b);
        if (!(p.held && !heard)) {
            Release(p);
            PairTable::Record* r = pairs_.Find(a.id, b.id, p.hint);
            const bool stays = r && r->trigger;
            if (!awake && !stays) return false;
            if (!stays || heard) {
                // Enters and heard stays go to CollectEvents.
                touchingTriggers_.emplace_back(&a, &b);
                return false;
            }
            // Touching since the last step: the record learns that this step found it too.
            r->stamp = coming;
            r->held = p.held = true;
        }
        if (deep) {
            // How far the shapes may move before the balls could part (with room for
            // rounding in the coordinates and in the distances summed).
            const float slack = BallsOverlapBy(a.placed, b.placed);
            p.until = a.travel + b.travel + (slack - 1e-3f - 1e-4f * slack);
            p.stamp = liveness;
        }
        return false;
    });
}

void World::Release(PairTable::Record& triggerPair) {
    if (!triggerPair.held) return;
    triggerPair.held = false;
    if (PairTable::Record* r = pairs_.Find(triggerPair.idA, triggerPair.idB, triggerPair.hint))
        r->held = false;
}

void World::Touching(Entry& e0, Entry& e1, bool trigger, const btPersistentManifold* m,
                     std::vector<Event>& out) {
    bool flipped = e1.id < e0.id;
    Entry& a = flipped ? e1 : e0;
    Entry& b = flipped ? e0 : e1;
    bool inserted = false;
    PairTable::Record& p = pairs_.Insert(a.id, b.id, inserted);
    if (!inserted && p.stamp == stamp_) return;
    Phase phase = inserted ? Phase::Enter : Phase::Stay;
    if (!inserted && p.trigger != trigger) {
        out.push_back(MakeEvent(Phase::Exit, p.trigger, a, b));
        phase = Phase::Enter;
    }
    p.a = &a;
    p.b = &b;
    p.trigger = trigger;
    p.stamp = stamp_;
    // Stays go only where some component may hear them.
    if (phase == Phase::Stay && !HearsStayNow(a, trigger) && !HearsStayNow(b, trigger)) return;
    Event ev = MakeEvent(phase, trigger, a, b);
    if (m) {
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Bullet's normal points from body1 towards body0.
            Vec3 n = FromBt(pt.m_normalWorldOnB);
            ev.contacts.push_back(
                {(FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f,
                 flipped ? -n : n, pt.getDistance()});
        }
    }
    out.push_back(std::move(ev));
}

void World::LookUpHearing(Entry& e, std::uint64_t now) {
    e.hearsStamp = now;
    e.hearsTriggerStay = HearsStay(*e.go, true);
    e.hearsCollisionStay = HearsStay(*e.go, false);
}

void World::ForgetHearing(GameObject& go) {
    for (auto& c : go.Components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->entry_)
            col->entry_->hearsStamp = 0;
}

void World::CollectEvents(std::vector<Event>& out) {
    ++stamp_;  // (TestTriggerPairs has stamped the trigger pairs it kept with this stamp already)
    const std::size_t first = out.size();
    int count = dispatcher_->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        Entry* e0 = EntryOf(m->getBody0());
        Entry* e1 = EntryOf(m->getBody1());
        // Trigger pairs have no manifolds: the near callback lists those touching.
        if (!e0 || !e1 || e0->trigger || e1->trigger) continue;
        bool touching = false;
        for (int k = 0; k < m->getNumContacts() && !touching; ++k)
            touching = m->getContactPoint(k).getDistance() <= kContactSlop;
        if (touching) Touching(*e0, *e1, false, m, out);
    }
    for (auto [a, b] : touchingTriggers_) Touching(*a, *b, true, nullptr, out);
    SortByPair(out, first);
    // Then the pairs that stopped touching.
    const std::size_t exits = out.size();
    pairs_.EraseIf([&](const PairTable::Record& p) {
        if (p.stamp == stamp_ || p.held) return false;
        out.push_back(MakeEvent(Phase::Exit, p.trigger, *p.a, *p.b));
        return true;
    });
    SortByPair(out, exits);
}

void World::Deliver(const Event& ev) {
    auto side = [&](GameObject& go, Collider& other, bool first) {
        // A copy: callbacks may add or remove components.
        std::vector<std::shared_ptr<engine::Component>> comps = go.Components();
        Collision col;
        if (!ev.trigger) {
            col.collider = &other;
            col.contacts = ev.contacts;
            if (!first)
                for (auto& c : col.contacts) c.normal = -c.normal;
            col.relativeVelocity =
                first ? ev.velocityA - ev.velocityB : ev.velocityB - ev.velocityA;
        }
        static constexpr const char* kTriggerNames[] = {"OnTriggerEnter", "OnTriggerStay",
                                                        "OnTriggerExit"};
        static constexpr const char* kCollisionNames[] = {"OnCollisionEnter", "OnCollisionStay",
                                                          "OnCollisionExit"};
        const int phase = static_cast<int>(ev.phase);
        for (auto& c : comps) {
            if (!c->IsLive()) continue;
            // A callback that throws ends there; the other components still hear of the contact.
            Guarded(
                [&] {
                    return std::string(ev.trigger ? kTriggerNames[phase] : kCollisionNames[phase]) +
                           " of " + Describe(*c);
                },
                [&] {
                    if (ev.trigger) {
                        switch (ev.phase) {
                            case Phase::Enter:
                                c->OnTriggerEnter(other);
                                break;
                            case Phase::Stay:
                                c->OnTriggerStay(other);
                                break;
                            case Phase::Exit:
                                c->OnTriggerExit(other);
                                break;
                        }
                    } else {
                        switch (ev.phase) {
                            case Phase::Enter:
                                c->OnCollisionEnter(col);
                                break;
                            case Phase::Stay:
                                c->OnCollisionStay(col);
                                break;
                            case Phase::Exit:
                                c->OnCollisionExit(col);
                                break;
                        }
                    }
                });
        }
    };
    if (!ev.goA || !ev.goB || !ev.keepA || !ev.keepB) return;
    side(*ev.goA, *ev.b, true);
    side(*ev.goB, *ev.a, false);
    if (ev.phase == Phase::Stay) {
        ForgetHearing(*ev.goA);
        ForgetHearing(*ev.goB);
    }
}

// ---- queries ----

bool World::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                    bool triggers) {
    Vec3 dir = direction.Normalized();
    float length = std::min(maxDistance, Physics::kMaxRayDistance);
    if (dir.SqrLength() == 0 || !(length > 0)) return false;
    RayCallback cb(origin, dir, length);
    cb.mask = mask;
    cb.triggers = triggers;
    WalkRay(*broadphase_, ToBt(origin), cb);
    if (!cb.hit) return false;
    hit.collider = cb.hit->collider;
    hit.distance = cb.distance;
    hit.point = origin + dir * cb.distance;
    hit.normal = cb.normal;
    return true;
}

std::size_t World::OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                                 LayerMask mask, bool triggers) {
    out.clear();
    if (!(radius >= 0)) return 0;
    SphereCallback cb;
    cb.center = center;
    cb.radius = radius;
    cb.mask = mask;
    cb.triggers = triggers;
    static thread_local std::vector<const Entry*> found;
    found.clear();
    cb.found = &found;
    Vec3 r{radius, radius, radius};
    broadphase_->aabbTest(ToBt(center - r), ToBt(center + r), cb);
    // In the order the colliders joined the world, not the order of Bullet's tree.
    std::sort(found.begin(), found.end(),
              [](const Entry* x, const Entry* y) { return x->id < y->id; });
    for (const Entry* e : found) out.push_back(e->collider);
    return out.size();
}

}  // namespace engine::physics_detail
