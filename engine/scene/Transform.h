#pragma once
// Placement of an object: local position/rotation/scale relative to the parent, world
// placement through the parent chain. Y up, Z forward, X right; Euler angles in degrees
// (see engine/math/Quat.h). The transform owns its children's objects.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

namespace engine {

class GameObject;

class Transform final : public ComponentOf<Transform> {
  public:
    static constexpr const char* kTypeName = "Transform";

    Transform() = default;
    // A copy takes the local placement only, never the children.
    Transform(const Transform& o)
        : ComponentOf<Transform>(o),
          localPosition_(o.localPosition_),
          localRotation_(o.localRotation_),
          localScale_(o.localScale_) {}

    Transform* parent() const { return parent_; }
    // Re-parents (nullptr: to the scene root when the object is in a scene, else detached).
    // With worldPositionStays the world placement is kept, else the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Transform* GetChild(std::size_t i) const;
    const std::vector<std::shared_ptr<GameObject>>& Children() const { return children_; }
    std::size_t GetSiblingIndex() const;
    // Child by slash-separated path of names.
    Transform* Find(const std::string& path) const;
    // Changes whenever an object anywhere joins or leaves a parent (a re-parent, a destroyed
    // object leaving its tree): what a path found, or failed to find, may have changed since.
    static std::uint64_t HierarchyStamp() { return hierarchyChanges_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        Changed(kPositionKnown);
    }
    void SetLocalRotation(Quat q) {
        localRotation_ = q.Normalized();
        Changed(kRotationKnown);
    }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        Changed(kScaleKnown);
    }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }
    // Both at once: what hangs on either is forgotten in one walk of the tree below.
    void SetLocalPositionAndRotation(Vec3 p, Quat q) {
        localPosition_ = p;
        localRotation_ = q.Normalized();
        Changed(kPositionKnown | kRotationKnown);
    }

    // The world placement; what is known from the last time it was worked out is returned
    // at once.
    Vec3 position() const { return (known_ & kPositionKnown) ? worldPosition_ : WorkOutPosition(); }
    Quat rotation() const { return (known_ & kRotationKnown) ? worldRotation_ : WorkOutRotation(); }
    Vec3 lossyScale() const { return (known_ & kScaleKnown) ? worldScale_ : WorkOutScale(); }
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    void SetPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }

    Vec3 TransformPoint(Vec3 local) const {
        return position() + rotation() * Scale(lossyScale(), local);
    }
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }

    // Turns so that forward points at `target`, with up as close to `worldUp` as possible.
    void LookAt(Vec3 target, Vec3 worldUp = Vec3::Up());
    void Rotate(Vec3 eulerDegrees);  // in local space
    void Translate(Vec3 delta) { SetPosition(position() + delta); }

    void Reflect(Fields&) override {}

    // Grows with every change of this transform's own local placement or of its parent: while
    // it stays the same, so does the local placement (a poser can tell nobody moved it since).
    std::uint64_t ChangeCount() const { return changes_; }

    // Changes whenever this transform's world placement may have changed: its own or an
    // ancestor's local placement, or its parent. Lets services skip work for what stood still.
    // Constant time: the world placement is worked out here if it is not known, so that every
    // later change, forgetting it, reaches this transform and counts (forgetting stops where
    // nothing is known).
    std::uint64_t PlacementStamp() const {
        if ((known_ & kAllKnown) != kAllKnown) WorkOutPlacement();
        return placementChanges_;
    }

  private:
    friend class GameObject;
    friend class SceneManager;

    // The local placement or the parent changed: the world placement of this transform and of
    // everything under it is worked out again when next asked for. Only what hangs on the
    // changed `parts` is forgotten: this transform's own parts of the same kind, and below it
    // the same kinds and the positions (a child's position hangs on all three of its parent's).
    void Changed(std::uint8_t parts = kAllKnown) {
        ++changes_;
        Forget(parts);
    }
    void Forget(std::uint8_t parts) {
        if (known_ & parts) ForgetTree(parts);  // else none of it is known below either
    }
    void ForgetTree(std::uint8_t parts);
    // The only ways children join or leave: both lists stay in step.
    void AddChild(const std::shared_ptr<GameObject>& child);
    void RemoveChild(const std::shared_ptr<GameObject>& child);
    void ClearChildren();
    // The local placement that puts this transform at a world position or rotation.
    Vec3 LocalPositionFor(Vec3 world) const;
    Quat LocalRotationFor(Quat world) const;
    Vec3 WorkOutPosition() const;
    Quat WorkOutRotation() const;
    Vec3 WorkOutScale() const;
    void WorkOutPlacement() const;

    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::uint64_t changes_ = 0;
    std::uint64_t placementChanges_ = 0;  // times the world placement was forgotten
    // World placement as last worked out (the same arithmetic as from scratch, so the same
    // bits); known_ says which parts are up to date. A rotation or scale is known only while
    // the parent's is, a position only while all three of the parent's are.
    static constexpr std::uint8_t kPositionKnown = 1, kRotationKnown = 2, kScaleKnown = 4;
    static constexpr std::uint8_t kAllKnown = kPositionKnown | kRotationKnown | kScaleKnown;
    mutable std::uint8_t known_ = 0;
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_{1, 1, 1};
    std::vector<std::shared_ptr<GameObject>> children_;
    std::vector<Transform*> childTransforms_;  // the children's transforms, in the same order
    static inline std::uint64_t hierarchyChanges_ = 0;
};

}  // namespace engine
