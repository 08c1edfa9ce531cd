/*
 * Checks the generated triangle meshes and the library that hands them out by id. The shape
 * builders are called directly for winding and extent, while the library tests ask MeshFor for an
 * id and a scale and then look up the mesh behind the id. Meshes are one unit wide and the scale
 * stretches them to the wanted size, so one mesh can serve many objects. The last test keeps two
 * libraries in step, and ids from the first are used on the second only after CatchUp.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>

#include "engine/render/ShapeMeshes.h"

namespace {

namespace render = engine::render;

// A vertex is six floats with the position in the first three, so i counts vertices and not
// floats: vertex 2 is read from floats 12, 13 and 14.
glm::vec3 At(const render::MeshData& m, std::uint32_t i) {
    return {m.vertices[i * 6], m.vertices[i * 6 + 1], m.vertices[i * 6 + 2]};
}

// Every triangle of a convex shape centred on the origin must wind outwards, or back-face
// culling throws it away and the shape shows holes.
void ExpectOutwardWinding(const render::MeshData& m, const char* what) {
    // Without this an empty mesh would pass, since the loop below would have nothing to check.
    ASSERT_FALSE(m.indices.empty()) << what;
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        glm::vec3 a = At(m, m.indices[t]), b = At(m, m.indices[t + 1]), c = At(m, m.indices[t + 2]);
        // Seen from the origin inside a convex shape, the centroid of a face points outwards, so a
        // positive dot product means the normal given by the winding does too. A triangle without
        // area has a zero cross product and fails as well.
        glm::vec3 face = glm::cross(b - a, c - a);
        glm::vec3 centroid = (a + b + c) / 3.0f;
        ASSERT_GT(glm::dot(face, centroid), 0.0f) << what << " triangle " << t / 3;
    }
}

TEST(ShapeMeshesTest, ClosedShapesWindOutwards) {
    ExpectOutwardWinding(render::MakeBox(), "box");
    ExpectOutwardWinding(render::MakeBox(3, 1, 4), "box in cells");
    for (int lod = 0; lod < render::kLodCount; ++lod) {
        ExpectOutwardWinding(render::MakeSphere(lod), "sphere");
        ExpectOutwardWinding(render::MakeCylinder(lod), "cylinder");
        ExpectOutwardWinding(render::MakeCapsule(3.0f, lod), "capsule");
        ExpectOutwardWinding(render::MakeCapsule(1.0f, lod), "round capsule");
    }
}

TEST(ShapeMeshesTest, UnitShapesFillTheirUnitSize) {
    struct Case {
        const char* name;
        render::MeshData mesh;
        glm::vec3 half;
    };
    Case cases[] = {{"box", render::MakeBox(), {0.5f, 0.5f, 0.5f}},
                    {"box in cells", render::MakeBox(3, 2, 5), {0.5f, 0.5f, 0.5f}},
                    {"sphere", render::MakeSphere(0), {0.5f, 0.5f, 0.5f}},
                    {"cylinder", render::MakeCylinder(0), {0.5f, 0.5f, 0.5f}},
                    {"capsule 1x3", render::MakeCapsule(3.0f, 0), {0.5f, 1.5f, 0.5f}},
                    {"quad", render::MakeQuad(), {0.5f, 0.5f, 0.0f}}};
    for (const auto& c : cases) {
        // The largest distance from the origin along an axis is the half size of a centred shape.
        // The start value lies far below zero, so a mesh without vertices fails.
        glm::vec3 hi(-1e9f);
        for (std::size_t i = 0; i < c.mesh.vertices.size() / 6; ++i)
            hi = glm::max(hi, glm::abs(At(c.mesh, static_cast<std::uint32_t>(i))));
        EXPECT_NEAR(hi.x, c.half.x, 1e-4f) << c.name;
        EXPECT_NEAR(hi.y, c.half.y, 1e-4f) << c.name;
        EXPECT_NEAR(hi.z, c.half.z, 1e-4f) << c.name;
    }
}

TEST(ShapeMeshesTest, LibraryScalesUnitMeshesToTheRendererSize) {
    render::MeshLibrary lib;
    engine::Vec3 scale;
    int box = lib.MeshFor(engine::PrimitiveShape::Box, {2, 3, 4}, 0, scale);
    EXPECT_EQ(scale, (engine::Vec3{2, 3, 4}));
    lib.MeshFor(engine::PrimitiveShape::Sphere, {2, 9, 9}, 0, scale);
    EXPECT_EQ(scale, (engine::Vec3{2, 2, 2})) << "a sphere's size is its diameter x";
    lib.MeshFor(engine::PrimitiveShape::Cylinder, {0.5f, 2, 9}, 0, scale);
    EXPECT_EQ(scale, (engine::Vec3{0.5f, 2, 0.5f}));
    // The mesh follows height over width, here 2 / 0.5 = 4, and the scale is the width on all
    // three axes: 4 * 0.5 gives back the height of 2.
    int tall = lib.MeshFor(engine::PrimitiveShape::Capsule, {0.5f, 2, 0.5f}, 0, scale);
    EXPECT_EQ(scale, (engine::Vec3{0.5f, 0.5f, 0.5f})) << "capsules keep round caps";
    int squat = lib.MeshFor(engine::PrimitiveShape::Capsule, {1, 1.2f, 1}, 0, scale);
    EXPECT_NE(tall, squat) << "capsules of other proportions need their own mesh";
    EXPECT_EQ(lib.MeshFor(engine::PrimitiveShape::Box, {7, 7, 7}, 1, scale), box)
        << "one box mesh serves every size and distance";
    // 4 / 1 and 2 / 0.5 are both 4, so these two sizes share a mesh and differ only in scale.
    EXPECT_EQ(lib.MeshFor(engine::PrimitiveShape::Capsule, {1, 4, 1}, 0, scale),
              lib.MeshFor(engine::PrimitiveShape::Capsule, {0.5f, 2, 0.5f}, 0, scale));
}

// Shading and fog are interpolated between vertices, so no triangle of a big box may span more
// than a cell in the world; small boxes keep their twelve triangles.
TEST(ShapeMeshesTest, BigBoxesAreSplitIntoCellsNoWiderThanTheLimit) {
    // A worldSize left at zero means that size is already the size in the world.
    struct Case {
        const char* name;
        engine::Vec3 size, worldSize;
        std::size_t triangles;  // 0: only check the cells
    };
    const Case cases[] = {
        {"small box", {7, 7, 7}, {}, 12},
        {"ground", {100, 0.2f, 100}, {}, 0},
        {"thin long box", {30, 0.02f, 1}, {}, 0},
        {"scaled by its transform", {1, 1, 1}, {60, 1, 1}, 0},
        {"huge", {5000, 1, 1}, {}, 0},
    };
    for (const auto& c : cases) {
        // A new library for each case, so that no case is handed a mesh made for another.
        render::MeshLibrary lib;
        engine::Vec3 scale;
        int id = lib.MeshFor(engine::PrimitiveShape::Box, c.size, 0, scale, c.worldSize);
        const auto& mesh = lib.Mesh(id);
        glm::vec3 world = c.worldSize == engine::Vec3{}
                              ? glm::vec3(c.size.x, c.size.y, c.size.z)
                              : glm::vec3(c.worldSize.x, c.worldSize.y, c.worldSize.z);
        if (c.triangles) {
            EXPECT_EQ(mesh.triangleCount(), c.triangles) << c.name;
        }
        // The most cells a box gets bounds the mesh even for absurd sizes.
        float limit = std::max(render::kMaxCellSize,
                               std::max({world.x, world.y, world.z}) / render::kMaxBoxCells);
        for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
            // The box mesh has unit size, so multiplying by the world size gives the triangle as
            // it stands in the world.
            glm::vec3 a = At(mesh, mesh.indices[t]) * world,
                      b = At(mesh, mesh.indices[t + 1]) * world,
                      d = At(mesh, mesh.indices[t + 2]) * world;
            glm::vec3 extent = glm::max(glm::max(a, b), d) - glm::min(glm::min(a, b), d);
            // The factor 1.001 leaves room for float rounding.
            ASSERT_LE(std::max({extent.x, extent.y, extent.z}), limit * 1.001f)
                << c.name << " triangle " << t / 3;
        }
    }
    render::MeshLibrary lib;
    engine::Vec3 scale;
    int ground = lib.MeshFor(engine::PrimitiveShape::Box, {100, 0.2f, 100}, 0, scale);
    int alike = lib.MeshFor(engine::PrimitiveShape::Box, {99, 0.3f, 101}, 0, scale);
    EXPECT_EQ(ground, alike) << "boxes of the same cells share a mesh";
    EXPECT_EQ(scale, (engine::Vec3{99, 0.3f, 101}));
}

}  // namespace

// The drawing thread's copy follows the gathering's library in steps and must give every id
// the mesh the gathering meant, also for meshes the copy already had made the same way.
TEST(ShapeMeshesTest, ACopyThatCatchesUpKeepsEveryIdOnItsMesh) {
    render::MeshLibrary gathering, copy;
    engine::Vec3 scale;
    // The copy catches up once after the sphere and again after two more meshes, so the second
    // step has to add to ids that are already in use.
    int sphere = gathering.MeshFor(engine::PrimitiveShape::Sphere, {1, 1, 1}, 0, scale);
    copy.CatchUp(gathering);
    int box = gathering.MeshFor(engine::PrimitiveShape::Box, {2, 1, 1}, 0, scale, {30, 1, 1});
    int capsule = gathering.MeshFor(engine::PrimitiveShape::Capsule, {1, 2, 1}, 1, scale);
    copy.CatchUp(gathering);
    copy.CatchUp(gathering);  // nothing new: nothing added twice
    ASSERT_EQ(copy.MeshCount(), gathering.MeshCount());
    for (int id : {sphere, box, capsule}) {
        EXPECT_EQ(copy.Mesh(id).vertices, gathering.Mesh(id).vertices) << id;
        EXPECT_EQ(copy.Mesh(id).indices, gathering.Mesh(id).indices) << id;
    }
    // Asked for again, the copy finds the same ids instead of making new meshes.
    EXPECT_EQ(copy.MeshFor(engine::PrimitiveShape::Capsule, {1, 2, 1}, 1, scale), capsule);
    EXPECT_EQ(copy.MeshCount(), gathering.MeshCount());
}
