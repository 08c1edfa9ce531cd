#pragma once
// Rigid bodies and the joints that link them (ragdolls).
//
// A live Rigidbody makes the first solid collider on its object a body of the physics world:
// dynamic bodies are moved by the simulation and write their pose back to the transform after
// each step; kinematic ones follow their transform (and push dynamic bodies aside). The
// settings below are public fields and may be changed at any time: the world applies them at
// its next step (switching kinematic on or off keeps the current pose). A Rigidbody without a
// collider on its object does not move.
//
// Forces and velocity changes are queued and applied at the next physics step, so velocity()
// reads the new value only after that step. Moving the transform of a dynamic body by hand
// teleports the body.

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {

namespace physics_detail {
struct Entry;
class World;
}  // namespace physics_detail

enum class ForceMode {
    Force,          // newtons, over the step
    Acceleration,   // units/s², over the step, whatever the mass
    Impulse,        // newton-seconds, at once
    VelocityChange  // units/s, at once, whatever the mass
};

class Rigidbody final : public ComponentOf<Rigidbody> {
  public:
    static constexpr const char* kTypeName = "Rigidbody";

    Rigidbody() = default;
    ~Rigidbody() override;

    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    bool freezeRotation = false;
    // Fractions of velocity lost per second, 0..1.
    float drag = 0.0f;
    float angularDrag = 0.05f;

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 v);
    // True while a collider of this object is simulated as this body.
    bool Simulated() const { return primary_ != nullptr; }

    void Reflect(Fields& f) override {
        f.Field("mass", mass);
        f.Field("isKinematic", isKinematic);
        f.Field("useGravity", useGravity);
        f.Field("freezeRotation", freezeRotation);
        f.Field("drag", drag);
        f.Field("angularDrag", angularDrag);
    }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class physics_detail::World;
    physics_detail::Entry* primary_ = nullptr;
    // Queued until the next step.
    Vec3 force_{}, torque_{};
    Vec3 impulse_{}, torqueImpulse_{};
    bool setVelocity_ = false, setAngularVelocity_ = false;
    Vec3 velocity_{}, angularVelocity_{};
};

// Links this object's Rigidbody to `connectedBody` (or to the world when it is null) at
// `anchor`, a point in this object's local space. The twist axis is `axis` (local); the other
// axes may swing within `swingLimit` degrees, and the body may twist about the axis within
// ±`twistLimit` degrees. Bodies linked by a joint do not collide with each other unless
// `enableCollision` is set. The joint is built once both bodies are simulated and rebuilt
// whenever one of them is.
class CharacterJoint final : public ComponentOf<CharacterJoint> {
  public:
    static constexpr const char* kTypeName = "CharacterJoint";

    CharacterJoint() = default;
    ~CharacterJoint() override;

    Handle<Rigidbody> connectedBody;
    Vec3 anchor{};
    Vec3 axis{1, 0, 0};
    float swingLimit = 40.0f;
    float twistLimit = 20.0f;
    bool enableCollision = false;

    void Reflect(Fields& f) override {
        f.Ref("connectedBody", connectedBody);
        f.Field("anchor", anchor);
        f.Field("axis", axis);
        f.Field("swingLimit", swingLimit);
        f.Field("twistLimit", twistLimit);
        f.Field("enableCollision", enableCollision);
    }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class physics_detail::World;
    void* constraint_ = nullptr;  // owned by the world
};

}  // namespace engine
