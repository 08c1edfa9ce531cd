#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/render/ShapeMeshes.h"

namespace {

namespace render = engine::render;

glm::vec3 At(const render::MeshData& m, std::uint32_t i) {
    return {m.vertices[i * 6], m.vertices[i * 6 + 1], m.vertices[i * 6 + 2]};
}

// Every triangle of a convex shape centred on the origin must wind outwards, or back-face
// culling throws it away and the shape shows holes.
void ExpectOutwardWinding(const render::MeshData& m, const char* what) {
    ASSERT_FALSE(m.indices.empty()) << what;
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        glm::vec3 a = At(m, m.indices[t]), b = At(m, m.indices[t + 1]), c = At(m, m.indices[t + 2]);
        glm::vec3 face = glm::cross(b - a, c - a);
        glm::vec3 centroid = (a + b + c) / 3.0f;
        ASSERT_GT(glm::dot(face, centroid), 0.0f) << what << " triangle " << t / 3;
    }
}

TEST(ShapeMeshesTest, ClosedShapesWindOutwards) {
    ExpectOutwardWinding(render::MakeBox(), "box");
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
                    {"sphere", render::MakeSphere(0), {0.5f, 0.5f, 0.5f}},
                    {"cylinder", render::MakeCylinder(0), {0.5f, 0.5f, 0.5f}},
                    {"capsule 1x3", render::MakeCapsule(3.0f, 0), {0.5f, 1.5f, 0.5f}},
                    {"quad", render::MakeQuad(), {0.5f, 0.5f, 0.0f}}};
    for (const auto& c : cases) {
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
    int tall = lib.MeshFor(engine::PrimitiveShape::Capsule, {0.5f, 2, 0.5f}, 0, scale);
    EXPECT_EQ(scale, (engine::Vec3{0.5f, 0.5f, 0.5f})) << "capsules keep round caps";
    int squat = lib.MeshFor(engine::PrimitiveShape::Capsule, {1, 1.2f, 1}, 0, scale);
    EXPECT_NE(tall, squat) << "capsules of other proportions need their own mesh";
    EXPECT_EQ(lib.MeshFor(engine::PrimitiveShape::Box, {7, 7, 7}, 1, scale), box)
        << "one box mesh serves every size and distance";
    EXPECT_EQ(lib.MeshFor(engine::PrimitiveShape::Capsule, {1, 4, 1}, 0, scale),
              lib.MeshFor(engine::PrimitiveShape::Capsule, {0.5f, 2, 0.5f}, 0, scale));
}

}  // namespace
