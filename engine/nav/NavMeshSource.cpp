/*
 * Works out a source's box corners in world space from its current transform, and pairs AddSource
 * on enable with RemoveSource on disable.
 */
#include "engine/nav/NavMeshSource.h"

#include "engine/nav/NavInternal.h"
#include "engine/scene/Transform.h"

namespace engine {

void NavMeshSource::WorldCorners(Vec3 out[8]) const {
    const Vec3 h = size * 0.5f;
    static constexpr float kX[4] = {-1, 1, 1, -1};
    static constexpr float kZ[4] = {-1, -1, 1, 1};
    const Transform& t = transform();
    for (int i = 0; i < 8; ++i) {
        // Corner 5, for example, is on top with i % 4 == 1: center + (h.x, h.y, -h.z) before the
        // transform.
        const float y = i < 4 ? -1.0f : 1.0f;
        out[i] = t.TransformPoint(center + Vec3{kX[i % 4] * h.x, y * h.y, kZ[i % 4] * h.z});
    }
}

void NavMeshSource::OnEnable() {
    nav_detail::AddSource(this);
}
void NavMeshSource::OnDisable() {
    nav_detail::RemoveSource(this);
}

}  // namespace engine
