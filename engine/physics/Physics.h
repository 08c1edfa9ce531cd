#pragma once
// The physics service: world settings, queries and the physics stage.
//
// The world is a process-wide singleton; the engine frame runs its step by name, after input
// and before the start callbacks. Each frame's step: colliders without a
// dynamic body take their transform's pose, queued forces are applied, the simulation runs
// (in sub-steps of at most 1/60 s), dynamic bodies write their pose back to their transforms
// (parents before children), then contact and trigger callbacks are delivered.
//
// Callbacks: OnTriggerEnter/Stay/Exit for every pair in which at least one collider is a
// trigger, whatever moves (static, kinematic or dynamic); OnCollisionEnter/Stay/Exit for
// solid pairs in which at least one side is a dynamic body. A trigger pair touches while the
// two shapes overlap or touch, tested exactly (boxes keep the edges Bullet rounds by their
// collision margin, at most 0.04). Both objects' live components are called, each with the
// other collider. Colliders of one object, or of one Rigidbody, never pair with each other. A
// collider that is disabled, deactivated or destroyed while touching something gives an exit
// callback for that pair at the next step (to whichever components are still live); the other
// collider stays valid for the whole callback. Order within a step: the exits of colliders that
// left the world, then the enter and stay callbacks, then the exits of pairs that came apart;
// within each group pair by pair, in the order the pairs' colliders joined the world (older
// collider first, then the other's age), so the same scene gives the same callbacks in the same
// order however Bullet lists its pairs.
//
// Queries see the poses of the last step (or of the moment a collider joined the world);
// SyncTransforms() takes every non-dynamic collider's current transform pose at once.

#include <cstddef>
#include <limits>
#include <vector>

#include "engine/math/Vec3.h"
#include "engine/scene/Layers.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;

    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

class Physics {
  public:
    // Whether queries find trigger colliders (QueryTriggerInteraction::UseGlobal).
    static inline bool queriesHitTriggers = true;
    // Rays longer than this are cut to it.
    static constexpr float kMaxRayDistance = 10000.0f;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr Vec3 kDefaultGravity{0, -9.81f, 0};

    // First collider along the ray by distance (exact shapes; of colliders met at the same
    // distance, the one that joined the world first). `direction` need not be normalized. A
    // collider the ray starts inside is not hit.
    static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        LayerMask mask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                        LayerMask mask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Colliders whose surface lies within `radius` of `center` (true shape distance), in the
    // order they joined the world.
    static std::vector<Collider*> OverlapSphere(
        Vec3 center, float radius, LayerMask mask = kAllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same into `out` (cleared first); returns the count.
    static std::size_t OverlapSphere(
        Vec3 center, float radius, std::vector<Collider*>& out, LayerMask mask = kAllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    static Vec3 gravity();
    static void SetGravity(Vec3 g);
    // Gravity and the trigger setting back to their defaults (engine reset).
    static void ResetSettings();

    // One physics step of `dt` seconds (the engine frame's physics stage).
    static void Step(double dt);
    static void SyncTransforms();
    // Colliders currently in the world (tests: a reset leaves none).
    static std::size_t ColliderCount();
    static std::size_t JointCount();
};

// Registers Collider types, Rigidbody and CharacterJoint with the component registry.
void RegisterPhysicsComponents();

}  // namespace engine
