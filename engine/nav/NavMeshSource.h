#pragma once
// Marks static level geometry for the navigation mesh (see NavMesh.h). The shape is a box of
// `size` around `center`, both in the object's local space, placed by the object's transform.
//   ground   - walkable: the box's up-facing top is floor (a zero height makes a flat quad);
//              its sides are walls where too steep.
//   obstacle - solid and never walkable, roof included: a building, a wall, a crate.
// Only sources that are live in the scene (object active, component enabled) count; enabling or
// disabling one marks the mesh stale. Independent of any physics collider on the same object.

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

namespace engine {

enum class NavMeshSourceKind { Ground, Obstacle };

class NavMeshSource final : public ComponentOf<NavMeshSource> {
  public:
    static constexpr const char* kTypeName = "NavMeshSource";

    NavMeshSourceKind kind = NavMeshSourceKind::Ground;
    Vec3 size{1, 0, 1};
    Vec3 center{};

    void Reflect(Fields& f) override {
        f.Enum("kind", kind, {"ground", "obstacle"});
        f.Field("size", size);
        f.Field("center", center);
    }

    // The eight world-space corners of the box: bottom face (-y) first, then top, each as
    // (-x,-z) (+x,-z) (+x,+z) (-x,+z) in local axes.
    void WorldCorners(Vec3 out[8]) const;

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
