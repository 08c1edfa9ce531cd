#pragma once
// The renderer's matrices, from the engine's types through glm. The engine's space is
// left-handed (Y up, Z forward, X right), so views and projections are the left-handed kinds;
// clip depth runs -1..1 as OpenGL expects.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace engine::render {

inline glm::vec3 ToGlm(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::quat ToGlm(const Quat& q) {
    return glm::quat(q.w, q.x, q.y, q.z);
}

// Translation · rotation · scale.
glm::mat4 ModelMatrix(Vec3 position, const Quat& rotation, Vec3 scale);
// World to eye space for an eye at `position` turned by `rotation`.
glm::mat4 ViewMatrix(Vec3 position, const Quat& rotation);
glm::mat4 Perspective(float verticalFovDegrees, float aspect, float nearPlane, float farPlane);

// The six planes of a view-projection's frustum, normals pointing inwards.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& viewProjection);
    // False only when the sphere lies wholly outside.
    bool Intersects(glm::vec3 center, float radius) const;
};

}  // namespace engine::render
