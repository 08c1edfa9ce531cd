#pragma once
// What one frame draws, gathered from the scene without touching the GPU:
//   - opaque mesh instances inside the view, near to far by the far side of their bounding
//     sphere (so the ground comes after what stands on it); small or distant round shapes take
//     the coarser level of detail;
//   - shadow casters: every opaque instance, seen or not (shadows reach into the view), each
//     with the coarse mesh of its shape (small round ones with the coarser shadow mesh);
//   - see-through instances (0 < alpha < 1) inside the view, far to near, drawn after the
//     opaque ones; fully transparent ones are skipped;
//   - billboard particles of the playing particle effects;
//   - for each outline effect index, the instances it outlines (objects under an Outlined).
// A see-through quad that covers the whole view (an overlay in front of the camera, such as a
// scope) is drawn as a lens: clear in the middle, its colour towards the rim.

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "engine/math/Color.h"
#include "engine/math/Quat.h"
#include "engine/render/Particles.h"
#include "engine/render/ShapeMeshes.h"

namespace engine {
class Camera;
class SceneManager;
}  // namespace engine

namespace engine::render {

struct View {
    Vec3 eye;
    Quat rotation;
    float fieldOfView = 60, nearPlane = 0.3f, farPlane = 1000;
    int width = 1280, height = 720;

    static View FromCamera(const Camera& camera, int width, int height);
    float aspect() const { return static_cast<float>(width) / static_cast<float>(height); }
    glm::mat4 ViewMatrix() const;
    glm::mat4 Projection() const;
};

struct DrawInstance {
    int mesh = 0;
    glm::mat4 model{1.0f};
    Color color;
    glm::vec3 center{0.0f};  // of the bounding sphere, world
    float radius = 0;
    float depth = 0;  // of the centre along the view direction
    bool lens = false;
    const void* source = nullptr;  // the renderer it comes from, to follow it across frames
};

struct DrawList {
    std::vector<DrawInstance> opaque;       // near to far by far side; ties grouped by mesh
    std::vector<DrawInstance> casters;      // every opaque instance (coarse), grouped by mesh
    std::vector<DrawInstance> transparent;  // far to near
    std::vector<Sprite> particles;
    std::vector<std::vector<DrawInstance>> outlined;  // by outline effect index
    std::size_t objects = 0;                          // live objects visited
    std::size_t culled = 0;                           // mesh instances outside the view
};

// Projected radius in pixels under which a round shape uses the coarse mesh.
constexpr float kCoarseBelowPixels = 24.0f;
constexpr int kCoarseLod = 1;
// Casters with a bounding radius under this (world units) cover a few texels of the sun's map
// and cast their shadow with the shadow level of detail; larger ones with the coarse one.
constexpr float kShadowLodBelowRadius = 0.6f;
constexpr int kShadowLod = 2;

DrawList CollectDrawList(const SceneManager& scene, const View& view, MeshLibrary& meshes);

}  // namespace engine::render
