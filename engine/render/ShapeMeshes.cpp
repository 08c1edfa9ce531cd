/*
 * Generates the primitive shapes as indexed triangles and keeps each distinct mesh once. The Make
 * functions feed vertices and faces to a Builder, which settles the winding; the round shapes go
 * through a profile that Revolve turns about Y. MeshFor reduces a request to a key of shape, level
 * and proportion, looks for it, and builds the mesh only when it is new. A mesh's id is its place
 * in the list, so entries are only ever appended.
 */
#include "engine/render/ShapeMeshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::render {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Collects a mesh with six floats per vertex, position then normal, so vertex i starts at float 6
// * i.
struct Builder {
    MeshData mesh;
    std::uint32_t Vertex(Vec3 p, Vec3 n) {
        auto& v = mesh.vertices;
        v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        return static_cast<std::uint32_t>(v.size() / 6 - 1);
    }
    Vec3 Position(std::uint32_t i) const {
        const float* v = &mesh.vertices[i * 6];
        return {v[0], v[1], v[2]};
    }
    Vec3 Normal(std::uint32_t i) const {
        const float* v = &mesh.vertices[i * 6 + 3];
        return {v[0], v[1], v[2]};
    }
    // Adds a triangle, turned so that it faces along its vertices' normals.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // Callers may give the corners in either direction, but the normals must already point
        // outwards, since they decide whether b and c are swapped.
        Vec3 face = Cross(Position(b) - Position(a), Position(c) - Position(a));
        if (face.SqrLength() < 1e-14f) return;  // degenerate (a pole)
        if (Dot(face, Normal(a) + Normal(b) + Normal(c)) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    // The corners must go round the quad in order, as it is split along a to c. Where two corners
    // meet at a pole, one half is dropped and the other stays.
    void QuadFace(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
};

int Segments(int lod) {
    return lod == 0 ? 16 : lod == 1 ? 8 : 6;
}

// A surface of revolution about Y from a profile of (radius, height, normal radius, normal y)
// points, bottom to top.
struct ProfilePoint {
    float r, y, nr, ny;
};
// Each ring has one vertex more than it has segments, the last at the same place as the first, so
// no index has to wrap. With 16 segments a ring takes 17 vertices, and vertex 3 of ring 2 is first
// + 37.
void Revolve(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
    std::uint32_t first = static_cast<std::uint32_t>(b.mesh.vertices.size() / 6);
    for (const auto& p : profile) {
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            float c = std::cos(a), sn = std::sin(a);
            b.Vertex({p.r * c, p.y, p.r * sn}, Vec3{p.nr * c, p.ny, p.nr * sn}.Normalized());
        }
    }
    auto at = [&](std::size_t ring, int s) {
        return first + static_cast<std::uint32_t>(ring * static_cast<std::size_t>(segments + 1) +
                                                  static_cast<std::size_t>(s));
    };
    // Written as ring + 1 so that an empty profile does not wrap the unsigned size below zero.
    for (std::size_t ring = 0; ring + 1 < profile.size(); ++ring)
        for (int s = 0; s < segments; ++s)
            b.QuadFace(at(ring, s), at(ring, s + 1), at(ring + 1, s + 1), at(ring + 1, s));
}

// The disc has vertices of its own, with normals straight up or down, so the rim is shaded as a
// sharp edge. The sign of `ny` also decides which way the triangles face.
void Cap(Builder& b, float y, float ny, int segments) {
    std::uint32_t centre = b.Vertex({0, y, 0}, {0, ny, 0});
    std::uint32_t first = static_cast<std::uint32_t>(b.mesh.vertices.size() / 6);
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        b.Vertex({0.5f * std::cos(a), y, 0.5f * std::sin(a)}, {0, ny, 0});
    }
    for (int s = 0; s < segments; ++s)
        b.Triangle(centre, first + static_cast<std::uint32_t>(s),
                   first + static_cast<std::uint32_t>(s + 1));
}

// Half a sphere of radius 0.5 around (0, centreY, 0); `up` picks the upper half.
void Hemisphere(std::vector<ProfilePoint>& profile, float centreY, bool up, int rings) {
    for (int i = 0; i <= rings; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rings);
        // Both halves run upwards, the lower from -90° to 0° and the upper from 0° to 90°, so they
        // can be appended one after the other.
        float a = up ? t * kPi * 0.5f : -kPi * 0.5f + t * kPi * 0.5f;
        profile.push_back(
            {0.5f * std::cos(a), centreY + 0.5f * std::sin(a), std::cos(a), std::sin(a)});
    }
}

}  // namespace

MeshData MakeBox(int cellsX, int cellsY, int cellsZ) {
    Builder b;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int cells[3] = {std::max(cellsX, 1), std::max(cellsY, 1), std::max(cellsZ, 1)};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            Vec3 n = axes[axis] * sign;
            // The two axes across the face, taken in cyclic order: for the Y faces u is Z and v is
            // X. With cells 2, 1, 3 such a face has 3 by 2 cells and 12 vertices. Faces share no
            // vertices, so each keeps its flat normal.
            Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            int nu = cells[(axis + 1) % 3], nv = cells[(axis + 2) % 3];
            Vec3 c = n * 0.5f;
            auto first = static_cast<std::uint32_t>(b.mesh.vertices.size() / 6);
            for (int j = 0; j <= nv; ++j)
                for (int i = 0; i <= nu; ++i)
                    b.Vertex(c + u * (static_cast<float>(i) / static_cast<float>(nu) - 0.5f) +
                                 v * (static_cast<float>(j) / static_cast<float>(nv) - 0.5f),
                             n);
            auto at = [&](int i, int j) {
                return first + static_cast<std::uint32_t>(j * (nu + 1) + i);
            };
            for (int j = 0; j < nv; ++j)
                for (int i = 0; i < nu; ++i)
                    b.QuadFace(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    return b.mesh;
}

MeshData MakeQuad() {
    Builder b;
    Vec3 n{0, 0, -1};
    // C++ leaves the order of these four calls open, but each returned index belongs to its own
    // corner, so the faces come out the same.
    b.QuadFace(b.Vertex({-0.5f, -0.5f, 0}, n), b.Vertex({0.5f, -0.5f, 0}, n),
               b.Vertex({0.5f, 0.5f, 0}, n), b.Vertex({-0.5f, 0.5f, 0}, n));
    return b.mesh;
}

MeshData MakeSphere(int lod) {
    Builder b;
    std::vector<ProfilePoint> profile;
    // Rings per half: level 0 has ten bands from pole to pole, level 2 only two, which with six
    // segments makes a double pyramid.
    int rings = lod == 0 ? 5 : lod == 1 ? 3 : 1;
    Hemisphere(profile, 0, false, rings);
    profile.pop_back();  // the equator is shared
    Hemisphere(profile, 0, true, rings);
    Revolve(b, profile, Segments(lod));
    return b.mesh;
}

MeshData MakeCylinder(int lod) {
    Builder b;
    Revolve(b, {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}}, Segments(lod));
    Cap(b, -0.5f, -1, Segments(lod));
    Cap(b, 0.5f, 1, Segments(lod));
    return b.mesh;
}

MeshData MakeCapsule(float heightOverDiameter, int lod) {
    Builder b;
    // A height of 2 diameters gives 0.5, so the caps are centred at -0.5 and 0.5 and the ends lie
    // at -1 and 1. Below 1 it stays 0 and the shape is a sphere.
    float half = std::max(0.0f, heightOverDiameter * 0.5f - 0.5f);  // half the straight part
    std::vector<ProfilePoint> profile;
    int rings = lod == 0 ? 4 : lod == 1 ? 2 : 1;
    // Both equators are kept, because the band between them is the straight side. At half 0 they
    // coincide and Triangle drops that band.
    Hemisphere(profile, -half, false, rings);
    Hemisphere(profile, half, true, rings);
    Revolve(b, profile, Segments(lod));
    return b.mesh;
}

namespace {

int BoxCells(float worldSize) {
    // 30 units give 3 cells and 1000 give the limit of 32. The absolute value lets mirrored sizes
    // count too, and a size of 0 still gets one cell.
    return std::clamp(static_cast<int>(std::ceil(std::abs(worldSize) / kMaxCellSize)), 1,
                      kMaxBoxCells);
}

}  // namespace

int MeshLibrary::MeshFor(PrimitiveShape shape, Vec3 size, int lod, Vec3& scale, Vec3 worldSize) {
    lod = std::clamp(lod, 0, kLodCount - 1);
    int proportion = 0;
    switch (shape) {
        case PrimitiveShape::Box:
            scale = size;
            // Boxes look the same at each level, so they share one key instead of storing copies.
            lod = 0;
            if (worldSize == Vec3{}) worldSize = size;
            // Cells along x, y and z packed into one key.
            proportion = (BoxCells(worldSize.x) * (kMaxBoxCells + 1) + BoxCells(worldSize.y)) *
                             (kMaxBoxCells + 1) +
                         BoxCells(worldSize.z);
            break;
        case PrimitiveShape::Quad:
            scale = {size.x, size.y, 1};
            lod = 0;
            break;
        case PrimitiveShape::Sphere:
            scale = {size.x, size.x, size.x};
            break;
        case PrimitiveShape::Cylinder:
            scale = {size.x, size.y, size.x};
            break;
        case PrimitiveShape::Capsule: {
            // Keeps the division below away from zero when the size has no width.
            float d = std::max(size.x, 1e-4f);
            scale = {d, d, d};
            // A capsule 0.5 across and 1.03 high has ratio 2.06, key 41, and is built at 2.05.
            // Heights below the diameter count as equal to it.
            proportion = static_cast<int>(std::lround(std::clamp(size.y / d, 1.0f, 20.0f) * 20));
            break;
        }
    }
    for (std::size_t i = 0; i < meshes_.size(); ++i) {
        const Entry& e = meshes_[i];
        if (e.shape == shape && e.lod == lod && e.proportion == proportion)
            return static_cast<int>(i);
    }
    MeshData data;
    switch (shape) {
        case PrimitiveShape::Box: {
            int cells = proportion;
            // Undoes the packing in base 33: cells 3, 1, 2 were stored as 3302, which gives z = 2,
            // then 100, which splits into 3 and 1.
            int z = cells % (kMaxBoxCells + 1);
            cells /= kMaxBoxCells + 1;
            data = MakeBox(cells / (kMaxBoxCells + 1), cells % (kMaxBoxCells + 1), z);
            break;
        }
        case PrimitiveShape::Quad:
            data = MakeQuad();
            break;
        case PrimitiveShape::Sphere:
            data = MakeSphere(lod);
            break;
        case PrimitiveShape::Cylinder:
            data = MakeCylinder(lod);
            break;
        case PrimitiveShape::Capsule:
            data = MakeCapsule(static_cast<float>(proportion) / 20.0f, lod);
            break;
    }
    // Growing the list can move its entries, so a reference from Mesh() must not be held across a
    // call that adds one; the ids stay valid.
    meshes_.push_back({shape, lod, proportion, std::move(data)});
    return static_cast<int>(meshes_.size() - 1);
}

void MeshLibrary::CatchUp(const MeshLibrary& newer) {
    // Only the tail is copied, as the entries both have are taken to be equal. That holds as long
    // as this library makes no meshes of its own between calls.
    for (std::size_t i = meshes_.size(); i < newer.meshes_.size(); ++i)
        meshes_.push_back(newer.meshes_[i]);
}

}  // namespace engine::render
