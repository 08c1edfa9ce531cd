#pragma once
// Draws the 3D scene with OpenGL 3.3: a sun (one directional light) with soft shading and a
// shadow map (still casters kept in a map of their own, moving ones drawn over a copy of it),
// hemisphere ambient light, distance fog, instanced opaque meshes, see-through meshes after
// them far to near, additive billboard particles, a lens the world is seen through, and the
// outline effects around the outlined objects (a mask of their silhouettes widened by a
// two-pass distance search, only inside their screen rectangle). Needs a current GL context for
// its whole life.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/DrawList.h"

namespace engine::render {

struct OutlineStyle {
    int thickness = 1;  // pixels
    Color color;
};

struct FrameCounters {
    int drawCalls = 0;
    std::size_t triangles = 0;
    std::size_t objects = 0;
    std::size_t culled = 0;
};

class SceneRenderer {
  public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws into the bound framebuffer, which is view.width × view.height.
    FrameCounters Draw(const DrawList& list, const View& view,
                       const std::vector<OutlineStyle>& outlines);
    // Clears to the sky when there is no camera.
    void DrawEmpty(int width, int height);

    MeshLibrary& meshes() { return meshes_; }

  private:
    struct Impl;
    MeshLibrary meshes_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
