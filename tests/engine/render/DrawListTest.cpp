/*
 * Checks how a scene is sorted into the lists a frame is drawn from. Mesh() builds objects into
 * the current scene, and Collect() turns that scene, the fixture's view and its mesh library into
 * a DrawList. The tests then look at which list an object lands in (opaque, transparent, casters,
 * outlined or particles), in what order, and with which level of detail. Scene changes show up
 * only in a new Collect(), since a list is not refreshed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/camera/Outlined.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/render/DrawList.h"
#include "support/EngineFixture.h"

namespace {

using engine::MeshRenderer;
using engine::PrimitiveShape;
using engine::Vec3;
namespace render = engine::render;

class DrawListTest : public testsupport::EngineTest {
  protected:
    // The eye at the origin looking along +Z.
    render::View view;
    // The mesh numbers in a collected list are looked up here, so triangle counts must be read
    // from the same library that Collect() was given.
    render::MeshLibrary meshes;

    // The position is local: for a child it is an offset from its parent. Without a parent the
    // object becomes a scene root. The renderer is returned so that a test can adjust its size or
    // state before collecting.
    MeshRenderer* Mesh(const std::string& name, Vec3 position, float alpha = 1.0f,
                       PrimitiveShape shape = PrimitiveShape::Box,
                       engine::GameObject* parent = nullptr) {
        auto go = engine::GameObject::Create(name);
        go->transform().SetLocalPosition(position);
        auto* r = go->AddComponent<MeshRenderer>();
        r->shape = shape;
        r->material().color.a = alpha;
        if (parent) {
            auto* raw = go.get();
            raw->transform().SetParent(&parent->transform(), false);
            return r;
        }
        engine::SceneManager::Instance().AddRoot(go);
        return r;
    }
    render::DrawList Collect() {
        return render::CollectDrawList(engine::SceneManager::Instance(), view, meshes);
    }
};

TEST_F(DrawListTest, CullsWhatLiesOutsideTheViewButKeepsItsShadow) {
    Mesh("ahead", {0, 0, 10});
    Mesh("behind", {0, 0, -10});
    Mesh("far left", {-200, 0, 10});
    Mesh("beyond far plane", {0, 0, 2000});
    auto list = Collect();
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_FLOAT_EQ(list.opaque[0].center.z, 10.0f);
    EXPECT_EQ(list.culled, 3u);
    // All four cast, though only one is seen: an object outside the view can still throw its
    // shadow into it.
    EXPECT_EQ(list.casters.size(), 4u);
}

TEST_F(DrawListTest, BigObjectsReachingIntoTheViewAreKept) {
    // The centre is behind the eye, but at 100 deep the ground spans z -70 to 30, so culling by
    // the centre alone would lose it.
    auto* ground = Mesh("ground", {0, -5, -20});
    ground->size = {100, 0.2f, 100};
    EXPECT_EQ(Collect().opaque.size(), 1u);
}

TEST_F(DrawListTest, SeeThroughMeshesComeFarToNearAndInvisibleOnesAreSkipped) {
    // Created out of order, so the result shows real sorting. Blending needs the farther surface
    // drawn first, since the nearer one is mixed over it.
    Mesh("near", {0, 0, 5}, 0.5f);
    Mesh("far", {0, 0, 30}, 0.5f);
    Mesh("middle", {0, 0, 15}, 0.5f);
    Mesh("gone", {0, 0, 10}, 0.0f);
    auto list = Collect();
    ASSERT_EQ(list.transparent.size(), 3u);
    EXPECT_FLOAT_EQ(list.transparent[0].center.z, 30.0f);
    EXPECT_FLOAT_EQ(list.transparent[1].center.z, 15.0f);
    EXPECT_FLOAT_EQ(list.transparent[2].center.z, 5.0f);
    EXPECT_TRUE(list.opaque.empty());
    EXPECT_TRUE(list.casters.empty()) << "see-through meshes cast no shadow";
}

TEST_F(DrawListTest, OpaqueInstancesAreGroupedByMesh) {
    Mesh("box1", {0, 0, 10});
    Mesh("sphere1", {1, 0, 10}, 1, PrimitiveShape::Sphere);
    Mesh("box2", {2, 0, 10});
    Mesh("sphere2", {3, 0, 10}, 1, PrimitiveShape::Sphere);
    auto list = Collect();
    ASSERT_EQ(list.opaque.size(), 4u);
    EXPECT_EQ(list.opaque[0].mesh, list.opaque[1].mesh);
    EXPECT_EQ(list.opaque[2].mesh, list.opaque[3].mesh);
    // Together with the two equalities above this proves two separate groups; which shape comes
    // first is left open.
    EXPECT_NE(list.opaque[1].mesh, list.opaque[2].mesh);
}

// The depth test only saves shading when what is in front is drawn first. The ground's centre
// lies nearer than the far figure, but the ground lies behind everything standing on it.
TEST_F(DrawListTest, OpaqueInstancesComeNearToFarWithTheGroundAfterWhatStandsOnIt) {
    auto* ground = Mesh("ground", {0, -2, 20});
    ground->size = {60, 0.2f, 60};
    Mesh("far figure", {0, 0, 30}, 1, PrimitiveShape::Capsule);
    Mesh("near figure", {0, 0, 8}, 1, PrimitiveShape::Capsule);
    Mesh("middle box", {0, 0, 15});
    auto list = Collect();
    ASSERT_EQ(list.opaque.size(), 4u);
    std::vector<float> order;
    for (const auto& d : list.opaque) order.push_back(d.center.z);
    // The box at 15 sits between the two capsules, so shape does not decide this order. The ground
    // spans z -10 to 50 and comes last although its centre, 20, is nearer than 30.
    EXPECT_EQ(order, (std::vector<float>{8, 15, 30, 20}));
}

TEST_F(DrawListTest, InactiveObjectsAndDisabledRenderersAreNotDrawn) {
    auto* parent = Mesh("parent", {0, 0, 10});
    Mesh("child", {0, 1, 0}, 1, PrimitiveShape::Box, &parent->gameObject());
    Mesh("disabled", {1, 0, 10})->SetEnabled(false);
    // Parent and child count; the disabled renderer does not.
    EXPECT_EQ(Collect().opaque.size(), 2u);
    // Switching off the parent must hide the child too, though the child itself is still active.
    parent->gameObject().SetActive(false);
    EXPECT_TRUE(Collect().opaque.empty());
}

TEST_F(DrawListTest, DistantRoundShapesTakeTheCoarseMesh) {
    Mesh("near", {0, 0, 3}, 1, PrimitiveShape::Sphere);
    Mesh("far", {0, 0, 400}, 1, PrimitiveShape::Sphere);
    auto list = Collect();
    ASSERT_EQ(list.opaque.size(), 2u);
    std::size_t nearTris = 0, farTris = 0;
    // The distance picks which count is assigned, so the test does not depend on the order of the
    // list.
    for (const auto& d : list.opaque)
        (d.center.z < 10 ? nearTris : farTris) = meshes.Mesh(d.mesh).triangleCount();
    EXPECT_LT(farTris, nearTris);
}

TEST_F(DrawListTest, ShadowsAreCastByTheCoarseMeshEvenCloseUp) {
    Mesh("near", {0, 0, 3}, 1, PrimitiveShape::Sphere);
    auto list = Collect();
    ASSERT_EQ(list.opaque.size(), 1u);
    ASSERT_EQ(list.casters.size(), 1u);
    EXPECT_LT(meshes.Mesh(list.casters[0].mesh).triangleCount(),
              meshes.Mesh(list.opaque[0].mesh).triangleCount());
    EXPECT_EQ(list.casters[0].model, list.opaque[0].model) << "both LODs fill the same size";
}

// A limb or a head covers a few texels of the sun's map; a large ball many more, and its
// shadow keeps the coarse mesh's outline.
TEST_F(DrawListTest, SmallRoundCastersTakeTheShadowMesh) {
    for (auto shape : {PrimitiveShape::Sphere, PrimitiveShape::Capsule}) {
        auto* small = Mesh("small", {0, 0, 3}, 1, shape);
        small->size = Vec3{0.2f, 0.5f, 0.2f};
        auto* big = Mesh("big", {0, 0, 9}, 1, shape);
        big->size = Vec3{3, 6, 3};
        auto list = Collect();
        ASSERT_EQ(list.casters.size(), 2u);
        ASSERT_EQ(list.opaque.size(), 2u);
        for (const auto& caster : list.casters) {
            Vec3 scale;
            // The radius tells the casters apart: half the small shape's diagonal is about 0.29,
            // while the big one is already 1.5 from its centre to its side.
            const auto& r = caster.radius < 1 ? *small : *big;
            // Asks for the mesh the coarse level would use at this size, as the yardstick: a small
            // caster must have fewer triangles, a big one must use exactly this mesh. The scale
            // written back is not needed.
            int coarse = meshes.MeshFor(shape, r.size, render::kCoarseLod, scale);
            std::size_t tris = meshes.Mesh(caster.mesh).triangleCount();
            if (&r == small)
                EXPECT_LT(tris, meshes.Mesh(coarse).triangleCount());
            else
                EXPECT_EQ(caster.mesh, coarse);
            auto seen = std::find_if(list.opaque.begin(), list.opaque.end(),
                                     [&](const auto& d) { return d.source == caster.source; });
            ASSERT_NE(seen, list.opaque.end());
            EXPECT_EQ(caster.model, seen->model) << "every level of detail fills the same size";
        }
        // Without this the capsule round would also collect the two spheres and find four casters.
        engine::SceneManager::Instance().Clear();
    }
}

TEST_F(DrawListTest, ABoxScaledUpByItsTransformGetsCells) {
    Mesh("crate", {0, 0, 20});
    auto* ground = Mesh("ground", {0, -1, 20});
    ground->transform().SetLocalScale({100, 0.2f, 100});
    auto list = Collect();
    ASSERT_EQ(list.opaque.size(), 2u);
    std::size_t crateTris = 0, groundTris = 0;
    for (const auto& d : list.opaque)
        (d.center.y < -0.5f ? groundTris : crateTris) = meshes.Mesh(d.mesh).triangleCount();
    // Six faces of two triangles each: a box of ordinary size is not divided.
    EXPECT_EQ(crateTris, 12u);
    EXPECT_GT(groundTris, 100u) << "the world size, not the renderer's, picks the cells";
}

TEST_F(DrawListTest, OutlinedSubtreesGoToTheirEffect) {
    auto* boss = Mesh("boss", {0, 0, 10});
    // The effect number is the index into the outlined lists. Only the boss carries the component;
    // the arm must follow it as a child, and the plain box must stay out.
    boss->gameObject().AddComponent<engine::Outlined>()->effect = 1;
    Mesh("arm", {1, 0, 0}, 1, PrimitiveShape::Box, &boss->gameObject());
    Mesh("plain", {-1, 0, 10});
    auto list = Collect();
    ASSERT_EQ(list.outlined.size(), 2u);
    EXPECT_TRUE(list.outlined[0].empty());
    EXPECT_EQ(list.outlined[1].size(), 2u);
}

TEST_F(DrawListTest, AQuadCoveringTheViewIsALensAndASmallOneIsNot) {
    view.fieldOfView = 20;  // a scope's narrow view
    // At 0.35 ahead a 20 degree view is only about 0.12 across, so this quad overfills it; at 20
    // ahead it is about 7 across, and the marker's 0.5 covers little.
    auto* overlay = Mesh("overlay", {0, 0, 0.35f}, 0.5f, PrimitiveShape::Quad);
    overlay->size = {0.6f, 0.4f, 1};
    auto* marker = Mesh("marker", {0, 0, 20}, 0.5f, PrimitiveShape::Quad);
    marker->size = {0.5f, 0.5f, 1};
    auto list = Collect();
    ASSERT_EQ(list.transparent.size(), 2u);
    // Far to near order puts the marker first, though it was created second.
    EXPECT_FALSE(list.transparent[0].lens) << "the far marker";
    EXPECT_TRUE(list.transparent[1].lens) << "the overlay in front of the eye";
}

TEST_F(DrawListTest, PlayingParticleEffectsBecomeSprites) {
    auto* fire = Spawn("fire")->AddComponent<engine::ParticleEffect>();
    fire->looping = true;
    fire->transform().SetPosition({0, 2, 10});
    auto* idle = Spawn("idle")->AddComponent<engine::ParticleEffect>();
    idle->playOnAwake = false;
    idle->Stop();
    auto list = Collect();
    EXPECT_FALSE(list.particles.empty());
    EXPECT_LE(list.particles.size(), static_cast<std::size_t>(render::kParticlesPerEffect));
    // The idle effect is not moved to z 10, so this range also shows that the sprites come from
    // the fire.
    for (const auto& s : list.particles) EXPECT_NEAR(s.position.z, 10.0f, 1.0f);
}

}  // namespace
