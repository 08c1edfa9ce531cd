#pragma once
// Triangle meshes of the primitive shapes, in unit sizes: the box and the quad are 1 × 1 (× 1),
// the sphere and the cylinder 1 across (the cylinder also 1 high, along Y), and a capsule is 1
// across and `heightOverDiameter` high, so that scaling by its diameter keeps the caps round.
// Every triangle winds so that cross(b - a, c - a) points out of the shape (for the quad: along
// -Z, towards a camera that looks at it along +Z).

#include <cstdint>
#include <vector>

#include "engine/mesh/MeshRenderer.h"

namespace engine::render {

struct MeshData {
    std::vector<float> vertices;  // x, y, z, nx, ny, nz per vertex
    std::vector<std::uint32_t> indices;
    std::size_t triangleCount() const { return indices.size() / 3; }
};

// Level of detail: 0 close up, 1 for small or distant objects, 2 for the shadows of small
// ones (a few texels of the sun's map, where six sides cast the shadow of a round part).
constexpr int kLodCount = 3;

// Each face of the box split into a grid of cellsX × cellsY × cellsZ cells along the axes.
MeshData MakeBox(int cellsX = 1, int cellsY = 1, int cellsZ = 1);
MeshData MakeQuad();
MeshData MakeSphere(int lod);
MeshData MakeCylinder(int lod);
MeshData MakeCapsule(float heightOverDiameter, int lod);

// Fog and shading are worked out per vertex, so large flat faces are split into cells no wider
// than this (world units): across such a cell the interpolated fog is off by well under 1%.
constexpr float kMaxCellSize = 12.0f;
constexpr int kMaxBoxCells = 32;

// Meshes by key, made once. A capsule's key carries its proportion, rounded to steps of 1/20; a
// box's key its cells.
class MeshLibrary {
  public:
    // The mesh id for a renderer's shape and size at a level of detail, and the scale that fits
    // the unit mesh to `size`. `worldSize` is the shape's size in the world (its transform's
    // scale applied; `size` when zero): big boxes get faces split into cells.
    int MeshFor(PrimitiveShape shape, Vec3 size, int lod, Vec3& scale, Vec3 worldSize = {});
    const MeshData& Mesh(int id) const { return meshes_[static_cast<std::size_t>(id)].data; }
    std::size_t MeshCount() const { return meshes_.size(); }
    // Takes in the meshes `newer` has made since this library was last brought up to it, under
    // the same ids: a copy kept for the drawing thread follows the one the gathering fills.
    // `newer` must have started as this library or as a copy of it.
    void CatchUp(const MeshLibrary& newer);

  private:
    struct Entry {
        PrimitiveShape shape;
        int lod;
        int proportion;  // capsules: height / diameter × 20
        MeshData data;
    };
    std::vector<Entry> meshes_;
};

}  // namespace engine::render
