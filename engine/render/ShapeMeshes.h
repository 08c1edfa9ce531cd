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

// Level of detail: 0 close up, 1 for small or distant objects.
constexpr int kLodCount = 2;

MeshData MakeBox();
MeshData MakeQuad();
MeshData MakeSphere(int lod);
MeshData MakeCylinder(int lod);
MeshData MakeCapsule(float heightOverDiameter, int lod);

// Meshes by key, made once. A capsule's key carries its proportion, rounded to steps of 1/20.
class MeshLibrary {
  public:
    // The mesh id for a renderer's shape and size at a level of detail, and the scale that fits
    // the unit mesh to `size`.
    int MeshFor(PrimitiveShape shape, Vec3 size, int lod, Vec3& scale);
    const MeshData& Mesh(int id) const { return meshes_[static_cast<std::size_t>(id)].data; }
    std::size_t MeshCount() const { return meshes_.size(); }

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
