/*
 * Walks an agent's transform along the corners of a path with limited acceleration, braking and
 * turning. SetDestination asks NavMesh for a path and passes it to SetPath, which works out the
 * distances to the end; Step then uses them each frame, and ClearMotion wipes them. `tail_` must
 * keep one entry per corner, since DistanceLeft reads both lists at `next_`. Step does not consult
 * the mesh, so a rebuild leaves a path already set unchanged.
 */
#include "engine/nav/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "engine/nav/NavInternal.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {
// How far from the mesh an agent may be enabled or warped and still land on it.
constexpr float kSnapDistance = 5.0f;
constexpr float kSamePoint = 1e-4f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
}  // namespace

void NavMeshAgent::Reflect(Fields& f) {
    f.Field("speed", speed);
    f.Field("acceleration", acceleration);
    f.Field("angularSpeed", angularSpeed);
    f.Field("stoppingDistance", stoppingDistance);
    f.Field("radius", radius);
    f.Field("height", height);
    f.Field("autoBraking", autoBraking);
}

void NavMeshAgent::OnEnable() {
    nav_detail::AddAgent(this);
    Vec3 hit;
    if (NavMesh::SamplePosition(transform().position(), kSnapDistance, hit))
        transform().SetPosition(hit);
}

void NavMeshAgent::OnDisable() {
    nav_detail::RemoveAgent(this);
    ClearMotion(false);
}

bool NavMeshAgent::CalculatePath(Vec3 target, NavMeshPath& path) const {
    return NavMesh::CalculatePath(transform().position(), target, path);
}

bool NavMeshAgent::SetDestination(Vec3 target) {
    if (!IsLive()) return false;
    NavMeshPath p;
    // The result is not tested here: an invalid path goes on to SetPath, which records its status
    // and clears the old motion.
    CalculatePath(target, p);
    return SetPath(p);
}

bool NavMeshAgent::SetPath(const NavMeshPath& path) {
    if (!IsLive()) return false;
    // Set for an invalid path too, so a later reset reports 0 rather than infinity.
    everHadPath_ = true;
    status_ = path.status;
    if (path.status == NavMeshPathStatus::PathInvalid || path.corners.empty()) {
        ClearMotion(true);
        return false;
    }
    path_.corners.assign(path.corners.begin(), path.corners.end());
    path_.status = path.status;
    const std::size_t n = path_.corners.size();
    tail_.assign(n, 0.0f);
    // Summed from the end back: corners (0,0,0), (3,0,0), (3,0,4) give tails 7, 4, 0. The loop
    // needs n to be at least 1, which the check above ensures.
    for (std::size_t i = n - 1; i-- > 0;)
        tail_[i] = tail_[i + 1] + Distance(path_.corners[i], path_.corners[i + 1]);
    const Vec3 pos = transform().position();
    // A path normally begins where the agent stands; such corners are skipped, and if none is left
    // there is nothing to follow.
    next_ = 0;
    while (next_ < n && Distance(pos, path_.corners[next_]) < kSamePoint) ++next_;
    following_ = next_ < n;
    remaining_ = DistanceLeft(pos);
    return true;
}

void NavMeshAgent::ResetPath() {
    ClearMotion(false);
}

bool NavMeshAgent::Warp(Vec3 position) {
    Vec3 hit;
    const bool onMesh = NavMesh::SamplePosition(position, kSnapDistance, hit);
    transform().SetPosition(onMesh ? hit : position);
    ClearMotion(false);
    return onMesh;
}

float NavMeshAgent::remainingDistance() const {
    return remaining_;
}

Vec3 NavMeshAgent::destination() const {
    return path_.corners.empty() ? transform().position() : path_.corners.back();
}

// `status_` is left alone so that pathStatus outlives the path.
void NavMeshAgent::ClearMotion(bool keepDistanceUnknown) {
    path_.corners.clear();
    tail_.clear();
    next_ = 0;
    following_ = false;
    currentSpeed_ = 0.0f;
    velocity_ = {};
    remaining_ = (keepDistanceUnknown || !everHadPath_) ? kInfinity : 0.0f;
}

float NavMeshAgent::DistanceLeft(Vec3 from) const {
    if (next_ >= path_.corners.size()) return 0.0f;
    return Distance(from, path_.corners[next_]) + tail_[next_];
}

void NavMeshAgent::Step(float dt) {
    // Also keeps the velocity division below away from zero.
    if (dt <= 0) return;
    if (!following_) {
        currentSpeed_ = 0.0f;
        velocity_ = {};
        return;
    }
    Transform& t = transform();
    Vec3 pos = t.position();
    const Vec3 start = pos;
    const float left = DistanceLeft(pos);
    const float toStop = std::max(0.0f, left - stoppingDistance);

    // Speed: up or down at `acceleration`; when braking, never faster than what still stops in
    // time at that deceleration.
    float wanted = (isStopped || toStop <= 0.0f) ? 0.0f : std::max(0.0f, speed);
    if (acceleration <= 0.0f) {
        currentSpeed_ = wanted;
    } else {
        currentSpeed_ = std::min(currentSpeed_, std::max(0.0f, speed));
        if (currentSpeed_ < wanted)
            currentSpeed_ = std::min(wanted, currentSpeed_ + acceleration * dt);
        else
            currentSpeed_ = std::max(wanted, currentSpeed_ - acceleration * dt);
        // With acceleration 8 and 1 unit to the stop, the cap is sqrt(16) = 4 units per second.
        if (autoBraking)
            currentSpeed_ = std::min(currentSpeed_, std::sqrt(2.0f * acceleration * toStop));
    }

    float step = std::min(currentSpeed_ * dt, toStop);
    Vec3 heading{};
    const std::size_t n = path_.corners.size();
    // One step may pass several corners: with 0.5 to go and a corner 0.2 away, the remaining 0.3
    // continues toward the next.
    while (step > 0.0f && next_ < n) {
        const Vec3 to = path_.corners[next_] - pos;
        const float d = to.Length();
        if (d > kSamePoint) heading = to / d;
        if (d <= step) {
            pos = path_.corners[next_];
            step -= d;
            ++next_;
        } else {
            pos += heading * step;
            step = 0.0f;
        }
    }
    while (next_ < n && Distance(pos, path_.corners[next_]) < kSamePoint) ++next_;

    // A step that both moves and turns sets the two at once.
    Quat turned;
    const bool turns = heading != Vec3{} && Turned(heading, dt, turned);
    if (pos != start && turns)
        t.SetPositionAndRotation(pos, turned);
    else if (pos != start)
        t.SetPosition(pos);
    else if (turns)
        t.SetRotation(turned);
    velocity_ = (pos - start) / dt;
    remaining_ = DistanceLeft(pos);
    // An agent halted short by stoppingDistance does not get here: it keeps `following_` true.
    if (next_ >= n) {
        following_ = false;  // walked to the end
        currentSpeed_ = 0.0f;
    }
}

bool NavMeshAgent::Turned(Vec3 direction, float dt, Quat& rotation) {
    const Vec3 flat{direction.x, 0.0f, direction.z};
    if (flat.SqrLength() < 1e-8f || angularSpeed <= 0.0f) return false;
    const Quat current = transform().rotation();
    // Equal bits in give the same answer out, so the look rotation and angle need not be worked
    // out again.
    if (stillKnown_ && SameBits(flat, stillHeading_) && SameBits(current, stillRotation_))
        return false;
    const Quat target = Quat::LookRotation(flat.Normalized());
    const float angle = Angle(current, target);
    if (angle < 1e-3f) {
        stillKnown_ = true;
        stillHeading_ = flat;
        stillRotation_ = current;
        return false;
    }
    // At 120 degrees per second and dt 0.02 a turn covers 2.4 degrees: 90 to go gives a fraction
    // of about 0.027, 2 to go is capped at 1.
    rotation = Slerp(current, target, std::min(1.0f, angularSpeed * dt / angle));
    return true;
}

}  // namespace engine
