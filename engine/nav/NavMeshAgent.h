#pragma once
// An object that walks the navigation mesh (see NavMesh.h). Every frame, in the navigation
// stage, a live agent moves its transform along its path: it speeds up at `acceleration` to
// `speed`, turns its facing toward the direction of travel at `angularSpeed` (degrees per
// second), brakes before the end when `autoBraking` is on, and stops once the remaining
// distance is at most `stoppingDistance`. Paths are computed at once (`pathPending` is always
// false). Agents do not avoid each other.
//
// Enabling the agent snaps its transform onto the nearest mesh point (when there is one close
// by). Disabling it stops it and drops its path. SetDestination, SetPath and ResetPath need a
// live agent; CalculatePath only reads the transform and works at any time.
//
// remainingDistance: the distance still to walk along the path, known as soon as the path is
// set; +infinity before the agent is first given a path and while its path is invalid; 0 once
// it has reached the end, and after ResetPath or being switched off (it is then where it is
// going). pathStatus is that of the last path given, kept across ResetPath and switching off
// (PathInvalid before any). hasPath is true while there is path left to walk.
//
// `radius` and `height` describe the agent's body; the mesh itself is built for one agent
// size (NavMeshSettings).

#include <limits>
#include <vector>

#include "engine/math/Vec3.h"
#include "engine/nav/NavMesh.h"
#include "engine/scene/Component.h"

namespace engine {

class NavMeshAgent final : public ComponentOf<NavMeshAgent> {
  public:
    static constexpr const char* kTypeName = "NavMeshAgent";

    float speed = 3.5f;          // units per second
    float acceleration = 8.0f;   // units per second squared; 0 or less: instant
    float angularSpeed = 120.f;  // degrees per second
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    float height = 2.0f;
    bool autoBraking = true;
    // Run-time switch: a stopped agent brakes and stays, keeping its path.
    bool isStopped = false;

    NavMeshAgent() = default;
    // A copy takes the settings, never the run-time motion.

    void Reflect(Fields& f) override;

    // Computes a path to `target` and follows it; false when the agent is not live or the path
    // is invalid (a partial path is followed and gives true).
    bool SetDestination(Vec3 target);
    // From the transform's position; true for a complete or partial path.
    bool CalculatePath(Vec3 target, NavMeshPath& path) const;
    // Follows `path` whatever its status; false when the agent is not live or the path is
    // invalid (the agent then has no path).
    bool SetPath(const NavMeshPath& path);
    void ResetPath();
    // Moves to the mesh point nearest `position` (to `position` itself when the mesh is not
    // near) and drops the path; true when it landed on the mesh.
    bool Warp(Vec3 position);

    float remainingDistance() const;
    NavMeshPathStatus pathStatus() const { return status_; }
    bool hasPath() const { return following_; }
    bool pathPending() const { return false; }
    Vec3 velocity() const { return velocity_; }
    // The end of the current path (the agent's position when it has none).
    Vec3 destination() const;
    const NavMeshPath& path() const { return path_; }

    // Engine use: one step of the navigation stage.
    void Step(float dt);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void ClearMotion(bool keepDistanceUnknown);
    float DistanceLeft(Vec3 from) const;
    // The rotation after turning toward `direction` for dt; false when no turn is due.
    bool Turned(Vec3 direction, float dt, Quat& rotation);

    NavMeshPath path_;
    std::vector<float> tail_;  // tail_[i]: path length from corner i to the end
    std::size_t next_ = 0;     // index of the corner being walked to
    bool following_ = false;
    bool everHadPath_ = false;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
    float remaining_ = std::numeric_limits<float>::infinity();
    float currentSpeed_ = 0.0f;
    Vec3 velocity_{};
    // The last heading and rotation that needed no turn (what follows from them alone): a
    // straight walk asks the same again and again.
    bool stillKnown_ = false;
    Vec3 stillHeading_{};
    Quat stillRotation_{};
};

}  // namespace engine
