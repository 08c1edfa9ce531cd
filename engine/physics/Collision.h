#pragma once
// What a contact callback receives: the other collider and where the two touch.

#include <vector>

#include "engine/math/Vec3.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    Vec3 point;
    // Points from the other collider towards this one (the way this one is pushed).
    Vec3 normal;
    // Negative while the shapes overlap.
    float separation = 0;
};

struct Collision {
    // The other collider of the pair; never null in a callback.
    Collider* collider = nullptr;
    // Empty in OnCollisionExit.
    std::vector<ContactPoint> contacts;
    // This body's velocity minus the other's, as they were at the start of the step (zero for
    // colliders without a dynamic body).
    Vec3 relativeVelocity;

    GameObject& gameObject() const;
    Transform& transform() const;
    // The other collider's rigid body, or null.
    Rigidbody* rigidbody() const;
};

}  // namespace engine
