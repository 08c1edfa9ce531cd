/*
 * Connects the physics components and the static Physics functions to the one World instance,
 * which runs the simulation. Enabling or disabling a component tells the World about it, and
 * queries, settings and steps are forwarded, with the trigger option already resolved to a plain
 * yes or no. Forces and velocities given to a Rigidbody wait in its own fields instead of reaching
 * Bullet at once, and its velocity getters prefer a waiting value over the simulated one.
 */
#include "engine/physics/Physics.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/physics/detail/World.h"
#include "engine/scene/GameObject.h"

namespace engine {

using physics_detail::World;

namespace {
bool HitsTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::UseGlobal ? Physics::queriesHitTriggers
                                                   : q == QueryTriggerInteraction::Collide;
}
}  // namespace

// ---- Collider ----

Collider::~Collider() {
    if (entry_) World::Instance().Remove(*this, false);
}

void Collider::OnEnable() {
    World::Instance().Add(*this);
}
void Collider::OnDisable() {
    World::Instance().Remove(*this, true);
}

Rigidbody* Collider::attachedRigidbody() const {
    // The walk starts at the collider's own object, so a live body there wins over one on an
    // ancestor. A body that is not live is passed over and the search goes on upwards.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (auto& c : t->gameObject().Components())
            if (auto* rb = ComponentCast<Rigidbody>(c.get()); rb && rb->IsLive()) return rb;
    return nullptr;
}

Vec3 Collider::WorldCenter() const {
    const Transform& t = transform();
    // The centre is scaled first, then turned, then moved: centre (0, 1, 0) at scale 2, unrotated,
    // at position (5, 0, 0) gives (5, 2, 0). This reads the transform as it is now, which may be
    // ahead of the pose DistanceTo uses.
    return t.position() + t.rotation() * Scale(center, t.lossyScale());
}

float Collider::DistanceTo(Vec3 point) const {
    if (entry_)
        return physics_detail::SurfaceDistance(entry_->key, entry_->position, entry_->rotation,
                                               point);
    auto pose = physics_detail::PoseOf(*this);
    return physics_detail::SurfaceDistance(pose.key, pose.position, pose.rotation, point);
}

// ---- Rigidbody ----

Rigidbody::~Rigidbody() {
    World::Instance().RigidbodyGone(*this);
}

// Enabling and disabling make the same call, so the World has to tell them apart from the state of
// the body itself.
void Rigidbody::OnEnable() {
    World::Instance().RigidbodyChanged(*this);
}
void Rigidbody::OnDisable() {
    World::Instance().RigidbodyChanged(*this);
}

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
    // Everything is reduced to two sums, a force and an impulse, and the mass is multiplied in at
    // the time of the call. With mass 2, an Acceleration of 3 adds 6 to force_; changing the mass
    // afterwards does not rescale it.
    switch (mode) {
        case ForceMode::Force:
            force_ += f;
            break;
        case ForceMode::Acceleration:
            force_ += f * mass;
            break;
        case ForceMode::Impulse:
            impulse_ += f;
            break;
        case ForceMode::VelocityChange:
            impulse_ += f * mass;
            break;
    }
}

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        torque_ += t;
    else
        torqueImpulse_ += t;
}

Vec3 Rigidbody::velocity() const {
    // A velocity that was set but not yet applied is returned as it is, so callers read back what
    // they set. Otherwise the value comes from Bullet, or is zero when there is no body to ask.
    if (setVelocity_) return velocity_;
    btRigidBody* r = World::Instance().BodyOf(*this);
    return r ? physics_detail::FromBt(r->getLinearVelocity()) : Vec3{};
}

void Rigidbody::SetVelocity(Vec3 v) {
    setVelocity_ = true;
    velocity_ = v;
}

Vec3 Rigidbody::angularVelocity() const {
    if (setAngularVelocity_) return angularVelocity_;
    btRigidBody* r = World::Instance().BodyOf(*this);
    return r ? physics_detail::FromBt(r->getAngularVelocity()) : Vec3{};
}

void Rigidbody::SetAngularVelocity(Vec3 v) {
    setAngularVelocity_ = true;
    angularVelocity_ = v;
}

// ---- CharacterJoint ----

CharacterJoint::~CharacterJoint() {
    World::Instance().RemoveJoint(*this);
}
void CharacterJoint::OnEnable() {
    World::Instance().AddJoint(*this);
}
void CharacterJoint::OnDisable() {
    World::Instance().RemoveJoint(*this);
}

// ---- Collision, RaycastHit ----

GameObject& Collision::gameObject() const {
    return collider->gameObject();
}
Transform& Collision::transform() const {
    return collider->transform();
}
Rigidbody* Collision::rigidbody() const {
    return collider->attachedRigidbody();
}

Transform* RaycastHit::transform() const {
    // A default RaycastHit has no collider, so one that was never filled gives null here, whereas
    // Collision relies on its collider being set.
    return collider ? &collider->transform() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

// ---- Physics ----

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction triggers) {
    return World::Instance().Raycast(origin, direction, hit, maxDistance, mask,
                                     HitsTriggers(triggers));
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, mask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, LayerMask mask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    OverlapSphere(center, radius, out, mask, triggers);
    return out;
}

std::size_t Physics::OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                                   LayerMask mask, QueryTriggerInteraction triggers) {
    return World::Instance().OverlapSphere(center, radius, out, mask, HitsTriggers(triggers));
}

Vec3 Physics::gravity() {
    return World::Instance().gravity();
}
void Physics::SetGravity(Vec3 g) {
    World::Instance().SetGravity(g);
}
void Physics::ResetSettings() {
    queriesHitTriggers = true;
    SetGravity(kDefaultGravity);
}
void Physics::Step(double dt) {
    World::Instance().Step(dt);
}
void Physics::SyncTransforms() {
    World::Instance().SyncTransforms();
}
std::size_t Physics::ColliderCount() {
    return World::Instance().ColliderCount();
}
std::size_t Physics::JointCount() {
    return World::Instance().JointCount();
}

void RegisterPhysicsComponents() {
    // Collider itself is abstract and cannot be created, so only its concrete shapes are
    // registered.
    ComponentRegistry::Register<BoxCollider>();
    ComponentRegistry::Register<SphereCollider>();
    ComponentRegistry::Register<CapsuleCollider>();
    ComponentRegistry::Register<Rigidbody>();
    ComponentRegistry::Register<CharacterJoint>();
}

}  // namespace engine
