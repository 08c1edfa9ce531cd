/*
 * Builds the model, view and projection matrices, and tests spheres against the frustum taken from
 * a view-projection.
 */
#include "engine/render/RenderMath.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine::render {

glm::mat4 ModelMatrix(Vec3 position, const Quat& rotation, Vec3 scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), ToGlm(position));
    m *= glm::mat4_cast(ToGlm(rotation));
    return glm::scale(m, ToGlm(scale));
}

glm::mat4 ViewMatrix(Vec3 position, const Quat& rotation) {
    // The eye's own pose is placed like a model of scale 1, then inverted.
    return glm::inverse(ModelMatrix(position, rotation, Vec3::One()));
}

glm::mat4 Perspective(float verticalFovDegrees, float aspect, float nearPlane, float farPlane) {
    return glm::perspectiveLH_NO(glm::radians(verticalFovDegrees), aspect, nearPlane, farPlane);
}

Frustum::Frustum(const glm::mat4& m) {
    // glm stores columns, so after the transpose t[i] is row i. The test x >= -w becomes row 3 +
    // row 0.
    glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    // With unit normals the plane equation gives a distance that can be compared with a radius.
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
}

bool Frustum::Intersects(glm::vec3 c, float r) const {
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

}  // namespace engine::render
