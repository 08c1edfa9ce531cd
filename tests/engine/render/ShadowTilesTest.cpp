#include "engine/render/ShadowTiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/ShadowMapPlan.h"

namespace {

namespace render = engine::render;

// The sun straight above a 64 m square centred on the origin, mapped onto a 256-texel map in
// 32-texel tiles: 4 texels a metre, 8 m a tile, x to the right and z up the map.
glm::mat4 SunAbove() {
    glm::mat4 view = glm::lookAtLH(glm::vec3(0, 50, 0), glm::vec3(0), glm::vec3(0, 0, 1));
    return glm::orthoLH_NO(-32.0f, 32.0f, -32.0f, 32.0f, 0.0f, 100.0f) * view;
}

render::DrawInstance At(float x, float z, float radius, int id = 0) {
    render::DrawInstance d;
    d.center = glm::vec3(x, 0, z);
    d.radius = radius;
    d.source = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x1000 + 16 * id));
    return d;
}

int Texels(const std::vector<render::TexelRect>& rects) {
    int sum = 0;
    for (const auto& r : rects) sum += r.width * r.height;
    return sum;
}

TEST(ShadowTilesTest, FootprintsCoverTheCastersTilesAndAreClippedToTheMap) {
    struct Case {
        render::DrawInstance caster;
        int margin;
        render::TexelRect footprint;
        int tileTexels;
    } cases[] = {
        {At(2, 2, 1), 0, {132, 132, 8, 8}, 32 * 32},         // inside one tile
        {At(2, 2, 1), 12, {120, 120, 32, 32}, 4 * 32 * 32},  // the margin reaches the neighbours
        {At(0, 0, 1), 0, {124, 124, 8, 8}, 4 * 32 * 32},     // on a corner shared by four tiles
        {At(-31, 2, 3), 0, {0, 124, 16, 24}, 2 * 32 * 32},   // half off the map's side
        {At(100, 100, 3), 0, {0, 0, 0, 0}, 0},               // wholly off the map
        {At(0, 0, 100), 0, {0, 0, 256, 256}, 256 * 256},     // larger than the map
    };
    for (const auto& c : cases) {
        render::ShadowTiles tiles(256, 32, c.margin);
        EXPECT_EQ(tiles.Footprint(c.caster, SunAbove()), c.footprint)
            << c.caster.center.x << ", " << c.caster.center.z;
        tiles.Mark(c.caster, SunAbove());
        EXPECT_EQ(tiles.Any(), c.tileTexels > 0);
        auto rects = tiles.Rects();
        EXPECT_EQ(Texels(rects), c.tileTexels) << c.caster.center.x << ", " << c.caster.center.z;
        for (const auto& r : rects) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, 256);
            EXPECT_LE(r.y + r.height, 256);
        }
    }
}

// Tiles are merged into few rectangles (each is a call into the driver) and never overlap.
TEST(ShadowTilesTest, MergesTilesIntoRectanglesThatDoNotOverlap) {
    render::ShadowTiles tiles(256, 32, 0);
    // A block of 3 x 2 tiles and, apart from it, an L of three tiles.
    for (float x : {4.0f, 12.0f, 20.0f})
        for (float z : {4.0f, 12.0f}) tiles.Mark(At(x, z, 1), SunAbove());
    for (auto [x, z] : {std::pair{-20.0f, -20.0f}, {-12.0f, -20.0f}, {-20.0f, -12.0f}})
        tiles.Mark(At(x, z, 1), SunAbove());
    auto rects = tiles.Rects();
    EXPECT_EQ(rects.size(), 3u);
    EXPECT_EQ(Texels(rects), 9 * 32 * 32);
    std::vector<int> covered(256 * 256, 0);
    for (const auto& r : rects)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                ++covered[static_cast<std::size_t>(y * 256 + x)];
    EXPECT_EQ(*std::max_element(covered.begin(), covered.end()), 1);

    tiles.MarkAll();
    ASSERT_EQ(tiles.Rects().size(), 1u);
    EXPECT_EQ(tiles.Rects()[0], (render::TexelRect{0, 0, 256, 256}));
    tiles.Clear();
    EXPECT_FALSE(tiles.Any());
    EXPECT_TRUE(tiles.Rects().empty());
}

// A moving shadow must be wiped where it was: a tile left out would leave a trail. Where it is
// now needs nothing copied (the sampled map still equals the still map there).
TEST(ShadowMapPlanTest, CopiesBackWhereTheMovingCastersWereDrawn) {
    render::ShadowMapPlan plan(256, 32, 0);
    plan.StillDrawnWhole();
    auto first = plan.Restore({At(2, 2, 1)}, SunAbove());
    EXPECT_EQ(first, (std::vector<render::TexelRect>{{0, 0, 256, 256}}))
        << "after a whole bake, all of it";
    // Moved two tiles along x: only the tile it left.
    EXPECT_EQ(plan.Restore({At(18, 2, 1)}, SunAbove()),
              (std::vector<render::TexelRect>{{128, 128, 32, 32}}));
    EXPECT_EQ(plan.Restore({At(18, 2, 1)}, SunAbove()),
              (std::vector<render::TexelRect>{{192, 128, 32, 32}}));
    // Gone: where it was, once.
    EXPECT_EQ(plan.Restore({}, SunAbove()), (std::vector<render::TexelRect>{{192, 128, 32, 32}}));
    EXPECT_TRUE(plan.Restore({}, SunAbove()).empty());
}

// A caster leaving the still map is wiped inside its tiles, and the still casters that reach
// into them (the ground under everything, a neighbour) are drawn there again; the sampled map
// is then copied back there and where a caster joined the still map.
TEST(ShadowMapPlanTest, WipesACasterThatLeftTheStillMapInsideItsTilesOnly) {
    render::ShadowMapPlan plan(256, 32, 0);
    plan.StillDrawnWhole();
    plan.Restore({}, SunAbove());
    render::ShadowSplit split;
    split.unbaked = {At(2, 2, 1, 1)};
    split.baked = {At(-20, -20, 1, 2)};
    auto ground = At(0, 0, 40, 3), neighbour = At(9, 3, 2, 4), far = At(25, 25, 2, 5);
    split.still = {ground, neighbour, far, split.baked[0]};
    auto wipes = plan.Wipes(split, SunAbove());
    ASSERT_EQ(wipes.size(), 1u);
    EXPECT_EQ(wipes[0].rect, (render::TexelRect{128, 128, 32, 32}));
    std::vector<const void*> drawn;
    for (const auto& d : wipes[0].casters) drawn.push_back(d.source);
    EXPECT_EQ(drawn, (std::vector<const void*>{ground.source, neighbour.source}));
    EXPECT_EQ(plan.Restore({}, SunAbove()),
              (std::vector<render::TexelRect>{{32, 32, 32, 32}, {128, 128, 32, 32}}));

    split.rebake = true;
    EXPECT_TRUE(plan.Wipes(split, SunAbove()).empty()) << "a whole bake wipes nothing";
}

}  // namespace
