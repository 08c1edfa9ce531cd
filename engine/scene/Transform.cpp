/*
 * Stores an object's placement relative to its parent and works out world values on demand. The
 * local parts are the truth; the world parts are caches whose validity bits sit in known_. Code
 * that writes a local part must call Changed afterwards, or the object and its descendants keep
 * stale world values. SetParent also moves ownership between parent and scene, and has the tree
 * woken or disabled to match.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

Transform* Transform::GetChild(std::size_t i) const {
    return i < children_.size() ? &children_[i]->transform() : nullptr;
}

std::size_t Transform::GetSiblingIndex() const {
    if (parent_) {
        auto& c = parent_->children_;
        for (std::size_t i = 0; i < c.size(); ++i)
            if (&c[i]->transform() == this) return i;
    } else {
        auto& r = SceneManager::Instance().Roots();
        for (std::size_t i = 0; i < r.size(); ++i)
            if (&r[i]->transform() == this) return i;
    }
    // Reached by a detached object without a parent, so 0 does not prove that it is listed first.
    return 0;
}

// Names are matched one level at a time, taking the first child that fits, without backtracking.
// In "../Arm/", the dots step to the parent, Arm to its child, and the empty last part changes
// nothing; a step with no match gives null.
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    std::size_t start = 0;
    while (cur && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            cur = cur->parent_;
        } else if (!part.empty() && part != ".") {
            const Transform* next = nullptr;
            for (auto& c : cur->children_)
                if (c->name == part) {
                    next = &c->transform();
                    break;
                }
            cur = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

void Transform::ForgetTree(std::uint8_t parts) {
    known_ &= static_cast<std::uint8_t>(~parts);
    ++placementChanges_;
    // A child's position depends on its parent's rotation and scale too, so turning an object
    // forgets only its own rotation, but both rotation and position in its children.
    const auto below = static_cast<std::uint8_t>(parts | kPositionKnown);
    for (Transform* child : childTransforms_) child->Forget(below);
}

// children_ owns the objects and childTransforms_ mirrors it for the walk in ForgetTree, so both
// must change together.
void Transform::AddChild(const std::shared_ptr<GameObject>& child) {
    children_.push_back(child);
    childTransforms_.push_back(&child->transform());
}

void Transform::RemoveChild(const std::shared_ptr<GameObject>& child) {
    std::erase(childTransforms_, &child->transform());
    std::erase(children_, child);
}

void Transform::ClearChildren() {
    childTransforms_.clear();
    children_.clear();
}

Vec3 Transform::WorkOutPosition() const {
    worldPosition_ = parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
    known_ |= kPositionKnown;
    return worldPosition_;
}

Quat Transform::WorkOutRotation() const {
    worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
    known_ |= kRotationKnown;
    return worldRotation_;
}

Vec3 Transform::WorkOutScale() const {
    worldScale_ = parent_ ? Scale(parent_->lossyScale(), localScale_) : localScale_;
    known_ |= kScaleKnown;
    return worldScale_;
}

void Transform::WorkOutPlacement() const {
    // Scale and rotation first: the position is worked out from the parent's three parts.
    lossyScale();
    rotation();
    position();
}

Vec3 Transform::LocalPositionFor(Vec3 world) const {
    return parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat Transform::LocalRotationFor(Quat world) const {
    return (parent_ ? parent_->rotation().Inverse() * world : world).Normalized();
}

void Transform::SetPosition(Vec3 p) {
    localPosition_ = LocalPositionFor(p);
    Changed(kPositionKnown);
}

void Transform::SetRotation(Quat q) {
    localRotation_ = LocalRotationFor(q);
    Changed(kRotationKnown);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    // Each local part is worked out from the parent alone, so one walk below forgets both.
    localPosition_ = LocalPositionFor(p);
    localRotation_ = LocalRotationFor(q);
    Changed(kPositionKnown | kRotationKnown);
}

// Undoes position, rotation, then scale. With position 1, scale 2 and no rotation, world x 5 gives
// (5 - 1) / 2 = 2. An axis of near-zero scale has no inverse and gives 0.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 s = lossyScale();
    Vec3 v = rotation().Inverse() * (world - position());
    auto inv = [](float f) { return std::abs(f) < 1e-12f ? 0.0f : 1.0f / f; };
    return {v.x * inv(s.x), v.y * inv(s.y), v.z * inv(s.z)};
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    // Closer than 1e-6 units there is no usable direction, so the rotation is left as it is.
    if (d.SqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::Rotate(Vec3 e) {
    localRotation_ = (localRotation_ * Quat::Euler(e)).Normalized();
    Changed(kRotationKnown);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    GameObject& go = gameObject();
    // World values must be read before parent_ changes; afterwards they would be worked out from
    // the new parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    // Keeps the object alive while neither owner's list holds it.
    auto self = go.shared_from_this();
    auto& sm = SceneManager::Instance();

    // Leave the old owner.
    if (parent_) {
        parent_->RemoveChild(self);
    } else if (go.InScene()) {
        std::erase(sm.roots_, self);
    }
    parent_ = newParent;
    Changed();
    ++hierarchyChanges_;
    bool wasInScene = go.InScene();
    bool inScene;
    if (newParent) {
        newParent->AddChild(self);
        // A parent being destroyed takes its new children along, unawoken.
        inScene = newParent->gameObject().InScene() && !newParent->gameObject().IsDestroyed();
    } else {
        // An object of the scene becomes a root when it loses its parent. A detached one gets no
        // new owner, so the caller must hold it.
        inScene = go.InScene();
        if (inScene) sm.roots_.push_back(self);
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        // A world scale of 6 under a parent scale of 2 gives local 3. Under a near-zero parent
        // scale the world value is used undivided.
        auto div = [](float a, float b) { return std::abs(b) < 1e-12f ? a : a / b; };
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        Changed();
    }
    if (inScene != wasInScene) go.SetInSceneRecursive(inScene);
    // Leaving the scene disables the tree, so the scene keeps no pointer into it.
    if (inScene || wasInScene) go.RefreshRecursive();
}

}  // namespace engine
