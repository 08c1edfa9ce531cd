#pragma once
// Colliders: box, sphere and capsule shapes, solid or trigger.
//
// A collider joins the physics world while it is live (enabled on an active object in the
// scene) and leaves it on OnDisable/OnDestroy, so disabled colliders and inactive objects are
// never found by queries and never touch anything. Shape fields (center, size, radius, height,
// direction, isTrigger) may be changed at any time; the world picks the change up at its next
// step. The shape is scaled by the transform's lossy scale (spheres and capsule radii by the
// largest relevant axis).
//
// A collider whose object carries a live, non-kinematic Rigidbody is that body's shape (the
// first solid collider on the object; triggers and further colliders on it follow the
// transform). Every other collider follows its transform at each physics step.

#include <cstdint>

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

namespace engine {

class Rigidbody;
namespace physics_detail {
struct Entry;
class World;
}  // namespace physics_detail

class Collider : public Component {
  public:
    enum class ShapeType { Box, Sphere, Capsule };
    // For reference fields of any collider type; each shape has its own name.
    static constexpr const char* kTypeName = "Collider";

    Collider() = default;
    ~Collider() override;

    bool isTrigger = false;
    // Shape centre in the object's local space.
    Vec3 center{};

    virtual ShapeType shapeType() const = 0;

    // The live Rigidbody on this object or the nearest ancestor, or null.
    Rigidbody* attachedRigidbody() const;
    // World position of the shape's centre.
    Vec3 WorldCenter() const;
    // Distance from `point` to the shape's surface (0 inside), using the pose of the last
    // physics step.
    float DistanceTo(Vec3 point) const;
    // True while the collider is part of the physics world.
    bool InWorld() const { return entry_ != nullptr; }

    void Reflect(Fields& f) override {
        f.Field("isTrigger", isTrigger);
        f.Field("center", center);
    }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class physics_detail::World;
    physics_detail::Entry* entry_ = nullptr;
};

class BoxCollider final : public ComponentOf<BoxCollider, Collider> {
  public:
    static constexpr const char* kTypeName = "BoxCollider";
    Vec3 size{1, 1, 1};

    ShapeType shapeType() const override { return ShapeType::Box; }
    void Reflect(Fields& f) override {
        Collider::Reflect(f);
        f.Field("size", size);
    }
};

class SphereCollider final : public ComponentOf<SphereCollider, Collider> {
  public:
    static constexpr const char* kTypeName = "SphereCollider";
    float radius = 0.5f;

    ShapeType shapeType() const override { return ShapeType::Sphere; }
    void Reflect(Fields& f) override {
        Collider::Reflect(f);
        f.Field("radius", radius);
    }
};

// A capsule along one local axis: direction 0 = X, 1 = Y (default), 2 = Z. `height` is the
// whole length including both caps; it never gets shorter than the diameter.
class CapsuleCollider final : public ComponentOf<CapsuleCollider, Collider> {
  public:
    static constexpr const char* kTypeName = "CapsuleCollider";
    float radius = 0.5f;
    float height = 2.0f;
    std::int32_t direction = 1;

    ShapeType shapeType() const override { return ShapeType::Capsule; }
    void Reflect(Fields& f) override {
        Collider::Reflect(f);
        f.Field("radius", radius);
        f.Field("height", height);
        f.Field("direction", direction);
    }
};

}  // namespace engine
