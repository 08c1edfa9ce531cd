// Sprite pictures from designer data: reading and checking the sheet, painting the shapes, and
// packing them into the atlas the UI draws from.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/DataError.h"
#include "engine/log/Log.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/SpritePaint.h"
#include "engine/ui/SpriteSheet.h"
#include "support/DataDirFixture.h"

namespace {

namespace render = engine::render;
using engine::ShapeKind;
using engine::SpriteDrawing;
using engine::SpriteShape;

// Gives each test a data folder of its own through the base class, and a way to load a sheet from
// text.
class SpriteSheetTest : public testsupport::DataDirTest {
  protected:
    // Takes the sprite objects as a comma-separated list and puts them into the "sprites" array,
    // which is why the field paths in these tests begin with $.sprites[0]. Errors from LoadSprites
    // pass through to the caller.
    std::vector<SpriteDrawing> Load(const std::string& sprites) {
        // The same file name is written again and again within one test, so the cache is emptied
        // first; otherwise a sheet read earlier could be returned for the new text.
        engine::Assets::ClearCache();
        dir.Write("sprites.json", "{\"sprites\": [" + sprites + "]}");
        return engine::LoadSprites();
    }
};

// The copy names no size and has one shape of its own, so its canvas and first two shapes can only
// come from "face". Checking the original as well shows that recolouring works on a copy of the
// shapes.
TEST_F(SpriteSheetTest, LikeCopiesTheCanvasAndRecoloursItsParts) {
    auto sprites = Load(R"(
        {"name": "face", "size": [16, 8], "shapes": [
            {"shape": "rect", "at": [0, 0, 16, 8], "radius": 2, "color": [0.1, 0.1, 0.1]},
            {"shape": "ellipse", "at": [8, 4, 3, 3], "part": "skin", "color": [1, 1, 1]}]},
        {"name": "red_face", "like": "face", "parts": [{"part": "skin", "color": [1, 0, 0, 0.5]}],
         "shapes": [{"shape": "line", "at": [0, 0, 16, 8], "width": 2}]})");
    ASSERT_EQ(sprites.size(), 2u);
    const SpriteDrawing& face = sprites[0];
    const SpriteDrawing& red = sprites[1];
    EXPECT_EQ(red.name, "red_face");
    EXPECT_EQ(red.width, 16);
    EXPECT_EQ(red.height, 8);
    ASSERT_EQ(red.shapes.size(), 3u) << "the original's shapes, then its own";
    EXPECT_EQ(red.shapes[0].shape, ShapeKind::Rect);
    EXPECT_EQ(red.shapes[0].radius, 2.0f);
    EXPECT_EQ(red.shapes[1].color, (engine::Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(red.shapes[2].shape, ShapeKind::Line);
    EXPECT_EQ(face.shapes[1].color, engine::Color::White()) << "the original keeps its colours";
}

// The sprites stand in the reverse of the order they depend on: "c" needs "b", which needs "a".
// The result keeps the order of the sheet, so index 0 is "c", with the canvas of "a" and the green
// that "b" gave the part. A colour of three numbers gets alpha 1.
TEST_F(SpriteSheetTest, LikeMayNameALaterSpriteAndChain) {
    auto sprites = Load(R"(
        {"name": "c", "like": "b"},
        {"name": "b", "like": "a", "parts": [{"part": "p", "color": [0, 1, 0]}]},
        {"name": "a", "size": [4, 4], "shapes": [{"shape": "rect", "at": [0, 0, 4, 4], "part": "p"}]})");
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ(sprites[0].width, 4);
    ASSERT_EQ(sprites[0].shapes.size(), 1u);
    EXPECT_EQ(sprites[0].shapes[0].color, (engine::Color{0, 1, 0, 1}));
}

// Each sheet must be refused with an error that carries the file, the path of the field and a
// reason. The expected texts are searched for as parts of the real ones, so the wording around
// them may change. For two sprites that are like each other only ".like" is expected, because
// either of them may be the one reported.
TEST_F(SpriteSheetTest, BadSheetsNameTheFieldAndTheReason) {
    // A valid sprite without shapes. Placed before a faulty one, it moves the fault to index 1 and
    // so checks the index in the path.
    const std::string ok = R"({"name": "ok", "size": [4, 4]})";
    struct Case {
        std::string sprites, field, reason;
    } cases[] = {
        {ok + ", " + ok, "$.sprites[1].name", "named twice"},
        {R"({"name": "", "size": [4, 4]})", "$.sprites[0].name", "must not be empty"},
        {R"({"name": "a"})", "$.sprites[0].size", "missing"},
        {R"({"name": "a", "size": [0, 4]})", "$.sprites[0].size", "whole pixels"},
        {R"({"name": "a", "size": [4.5, 4]})", "$.sprites[0].size", "whole pixels"},
        {R"({"name": "a", "size": [257, 4]})", "$.sprites[0].size", "from 1 to 256"},
        {R"({"name": "a", "size": [4]})", "$.sprites[0].size", "width and height"},
        {R"({"name": "a", "size": [4, 4], "shapes": [{"shape": "rect", "at": [0, 0, 4]}]})",
         "$.sprites[0].shapes[0].at", "x, y, width, height, got 3"},
        {R"({"name": "a", "size": [4, 4], "shapes": [{"shape": "arc", "at": [0, 0, 4, 0]}]})",
         "$.sprites[0].shapes[0].at", "got 4"},
        {R"({"name": "a", "size": [4, 4], "shapes": [{"shape": "polygon", "at": [0, 0, 4, 4]}]})",
         "$.sprites[0].shapes[0].at", "three corners"},
        {R"({"name": "a", "size": [4, 4], "shapes": [{"shape": "polygon", "at": [0, 0, 4, 4, 1, 1, 2]}]})",
         "$.sprites[0].shapes[0].at", "three corners"},
        {R"({"name": "a", "size": [4, 4], "shapes": [{"shape": "line", "at": [0, 0, 4, 4], "width": 0}]})",
         "$.sprites[0].shapes[0].width", "above 0"},
        {R"({"name": "a", "size": [4, 4], "shapes": [{"shape": "rect", "at": [0, 0, 4, 4], "radius": -1}]})",
         "$.sprites[0].shapes[0].radius", "negative"},
        {R"({"name": "a", "size": [4, 4], "shapes": [{"shape": "circle", "at": [0, 0, 4, 4]}]})",
         "$.sprites[0].shapes[0].shape", ""},
        {R"({"name": "a", "size": [4, 4], "shapes": [{"at": [0, 0, 4, 4]}]})",
         "$.sprites[0].shapes[0].shape", "missing"},
        {R"({"name": "a", "size": [4, 4], "colour": [1, 1, 1]})", "$.sprites[0].colour",
         "unknown field"},
        {R"({"name": "a", "like": "nobody"})", "$.sprites[0].like", "no sprite named \"nobody\""},
        {R"({"name": "a", "like": "b"}, {"name": "b", "like": "a"})", ".like", "like itself"},
        {ok + R"(, {"name": "a", "like": "ok", "parts": [{"part": "hat", "color": [1, 1, 1]}]})",
         "$.sprites[1].parts[0].part", "has the part \"hat\""},
    };
    for (const auto& c : cases) {
        try {
            Load(c.sprites);
            // This failure doesn't end the test, so the remaining sheets are still tried.
            ADD_FAILURE() << "accepted: " << c.sprites;
        } catch (const engine::DataError& e) {
            EXPECT_NE(e.file().find("sprites.json"), std::string::npos) << e.what();
            EXPECT_NE(e.field().find(c.field), std::string::npos) << c.sprites << "\n" << e.what();
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.sprites << "\n"
                                                                    << e.what();
        }
    }
}

// Load isn't called here, so no sheet is written. A missing file gives an empty list and one log
// line instead of an error.
TEST_F(SpriteSheetTest, AFolderWithoutTheFileHasNoSprites) {
    engine::LogCapture log;
    EXPECT_TRUE(engine::LoadSprites().empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("sprites.json not found"), std::string::npos) << log.Lines()[0];
}

// Builds a shape with the fields common to every kind. Radius and width keep their defaults, and
// tests that need others set them on the result. The meaning of the numbers in at depends on the
// kind: a rect has x, y, width and height, an arc has a centre, a radius and two angles in
// degrees.
SpriteShape Shape(ShapeKind k, std::vector<float> at, engine::Color c = engine::Color::White()) {
    SpriteShape s;
    s.shape = k;
    s.at = std::move(at);
    s.color = c;
    return s;
}

// The braces fill the fields of SpriteDrawing in the order they are declared, so a change of that
// order must be followed here.
SpriteDrawing Drawing(int w, int h, std::vector<SpriteShape> shapes, std::string name = "s") {
    return {std::move(name), w, h, std::move(shapes)};
}

// Alpha of the pixel at column x, row y counted from the bottom (the sprite's own axes).
int AlphaAt(const render::SpritePixels& p, int x, int yUp) {
    // Rows are stored from the top down, so the y axis is turned over: in a picture 4 high, y 0 is
    // row 3. Byte 3 of a pixel is its alpha.
    return p.At(x, p.height - 1 - yUp)[3];
}

// The rect covers columns 0 to 3 and the two lowest rows. The probes sit just inside and just
// outside those limits, so a picture upside down or shifted by one pixel fails.
TEST_F(SpriteSheetTest, ShapesLandWhereTheirCoordinatesSayWithYUp) {
    const engine::Color red{1, 0, 0, 1};
    auto p = render::PaintSprite(Drawing(8, 4, {Shape(ShapeKind::Rect, {0, 0, 4, 2}, red)}));
    ASSERT_EQ(p.width, 8);
    ASSERT_EQ(p.height, 4);
    ASSERT_EQ(p.rgba.size(), 8u * 4u * 4u);
    EXPECT_EQ(AlphaAt(p, 0, 0), 255) << "bottom-left is inside";
    EXPECT_EQ(p.At(0, 3)[0], 255) << "and stored in the last row";
    EXPECT_EQ(p.At(0, 3)[1], 0);
    EXPECT_EQ(AlphaAt(p, 3, 1), 255);
    EXPECT_EQ(AlphaAt(p, 4, 0), 0);
    EXPECT_EQ(AlphaAt(p, 0, 2), 0);
    EXPECT_EQ(AlphaAt(p, 0, 3), 0) << "the top row is empty";
}

// The probes use the sprite's own axes with y up and expect full or zero alpha, so they are placed
// away from the smoothed edges.
TEST_F(SpriteSheetTest, EachKindOfShapeCoversItsOwnPixels) {
    struct Probe {
        int x, y, alpha;
    };
    struct Case {
        const char* what;
        SpriteShape shape;
        std::vector<Probe> probes;
    } cases[] = {
        {"rounded rect",
         [] {
             // With radius 6 the corner circle has its centre at 6, 6. The middle of pixel 0, 0 is
             // about 7.8 away from it and so outside, while the middles of the sides stay filled.
             auto s = Shape(ShapeKind::Rect, {0, 0, 16, 16});
             s.radius = 6;
             return s;
         }(),
         {{8, 8, 255}, {0, 0, 0}, {15, 15, 0}, {8, 0, 255}, {0, 8, 255}}},
        {"ellipse",
         Shape(ShapeKind::Ellipse, {8, 8, 8, 4}),
         {{8, 8, 255}, {1, 8, 255}, {8, 13, 0}, {0, 0, 0}}},
        {"line",
         [] {
             // A width of 2 around y = 8 reaches from 7 to 9, which fills rows 7 and 8 exactly.
             auto s = Shape(ShapeKind::Line, {0, 8, 16, 8});
             s.width = 2;
             return s;
         }(),
         {{4, 7, 255}, {4, 8, 255}, {4, 10, 0}, {4, 5, 0}}},
        {"quarter arc",
         [] {
             // The stroke lies between 9 and 11 from the origin. The middle of pixel 6, 7 is about
             // 9.9 away and is painted; that of 5, 5 is about 7.8 away and stays empty, so the arc
             // isn't filled like a slice.
             auto s = Shape(ShapeKind::Arc, {0, 0, 10, 0, 90});
             s.width = 2;
             return s;
         }(),
         {{6, 7, 255}, {0, 2, 0}, {5, 5, 0}, {12, 12, 0}}},
        {"arc across 0 degrees",
         [] {
             // 300 to 420 degrees is the same as -60 to 60, the right-hand side of the circle.
             // Pixel 2, 8 lies at the right distance but near 180 degrees, and 8, 14 near 90, so
             // both stay empty.
             auto s = Shape(ShapeKind::Arc, {8, 8, 6, 300, 420});
             s.width = 2;
             return s;
         }(),
         {{14, 8, 255}, {2, 8, 0}, {8, 14, 0}}},
        {"triangle",
         Shape(ShapeKind::Polygon, {0, 0, 16, 0, 0, 16}),
         {{2, 2, 255}, {13, 13, 0}, {10, 2, 255}}},
    };
    for (const auto& c : cases) {
        auto p = render::PaintSprite(Drawing(16, 16, {c.shape}));
        for (const auto& probe : c.probes)
            EXPECT_EQ(AlphaAt(p, probe.x, probe.y), probe.alpha)
                << c.what << " at " << probe.x << "," << probe.y;
    }
}

// Coverage and layering are checked on a single pixel, where the expected values can be worked out
// by hand.
TEST_F(SpriteSheetTest, EdgesAreSmoothAndLaterShapesLieOver) {
    // Half a pixel covered gives half its alpha.
    auto half = render::PaintSprite(Drawing(1, 1, {Shape(ShapeKind::Rect, {0, 0, 0.5f, 1})}));
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(half.At(0, 0)[3], 128);
    auto layered =
        render::PaintSprite(Drawing(1, 1,
                                    {Shape(ShapeKind::Rect, {0, 0, 1, 1}, {1, 1, 1, 1}),
                                     Shape(ShapeKind::Rect, {0, 0, 1, 1}, {0, 0, 0, 0.5f})}));
    // The black layer lets half of the white through, which gives 0.5 or 128, while the alpha adds
    // up to 0.5 + 1 * 0.5 = 1.
    EXPECT_EQ(layered.At(0, 0)[0], 128) << "black at half alpha over white";
    EXPECT_EQ(layered.At(0, 0)[3], 255);
}

// A linear filter mixes the colour of neighbouring pixels even where their alpha is zero, so a
// black one beside a white shape would darken its edge. The colour is carried one pixel out:
// column 1 takes it and column 3 stays black.
TEST_F(SpriteSheetTest, EmptyPixelsBesideAShapeCarryItsColourAtAlphaZero) {
    const engine::Color white = engine::Color::White();
    auto p = render::PaintSprite(Drawing(4, 1, {Shape(ShapeKind::Rect, {0, 0, 1, 1}, white)}));
    const std::uint8_t* beside = p.At(1, 0);
    EXPECT_EQ(beside[3], 0);
    EXPECT_EQ(beside[0], 255) << "white, not black, for the filter to blend with";
    EXPECT_EQ(p.At(3, 0)[0], 0) << "only the neighbours";
}

TEST_F(SpriteSheetTest, TheAtlasKeepsEverySpriteApartWithItsOwnEdgeAround) {
    std::vector<SpriteDrawing> sprites;
    // Wide ones that need more than one shelf, and small ones between.
    for (int i = 0; i < 3; ++i) {
        // The colour changes with i, so a picture swapped with one from another round fails the
        // comparison of pixels below.
        engine::Color c{0.2f * static_cast<float>(i + 1), 0, 1, 1};
        sprites.push_back(Drawing(200, 10, {Shape(ShapeKind::Rect, {0, 0, 200, 10}, c)},
                                  "wide" + std::to_string(i)));
        sprites.push_back(
            Drawing(5, 30, {Shape(ShapeKind::Rect, {0, 0, 5, 30}, c)}, "tall" + std::to_string(i)));
    }
    render::SpriteAtlas atlas(sprites);
    ASSERT_EQ(atlas.Count(), sprites.size());
    const render::SpritePixels& page = atlas.Page();
    // A sprite's place on the page in whole pixels, without its rim. x1 and y1 are one past the
    // last column and row.
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (const auto& s : sprites) {
        const render::SpriteUv* uv = atlas.Find(s.name);
        ASSERT_NE(uv, nullptr) << s.name;
        // The texture coordinates are fractions of the page. Rounding to the nearest pixel removes
        // the float error that plain truncation could turn into a box one pixel too small.
        Box b{static_cast<int>(std::lround(uv->u0 * static_cast<float>(page.width))),
              static_cast<int>(std::lround(uv->v0 * static_cast<float>(page.height))),
              static_cast<int>(std::lround(uv->u1 * static_cast<float>(page.width))),
              static_cast<int>(std::lround(uv->v1 * static_cast<float>(page.height)))};
        EXPECT_EQ(b.x1 - b.x0, s.width) << s.name;
        EXPECT_EQ(b.y1 - b.y0, s.height) << s.name;
        // The rim is one pixel wide, so a sprite must stay at least that far from the border of
        // the page. This also keeps the reads at x0 - 1, y0 - 1 and x1 below on the page.
        ASSERT_GE(b.x0, 1);
        ASSERT_GE(b.y0, 1);
        ASSERT_LE(b.x1, page.width - 1);
        ASSERT_LE(b.y1, page.height - 1);
        // The picture is on the page, and its one-pixel rim repeats its edge.
        auto painted = render::PaintSprite(s);
        // Four bytes are one pixel. The top-left pixel is compared at its own place and then
        // diagonally outside, in the corner of the rim.
        EXPECT_EQ(0, std::memcmp(page.At(b.x0, b.y0), painted.At(0, 0), 4)) << s.name;
        EXPECT_EQ(0, std::memcmp(page.At(b.x0 - 1, b.y0 - 1), painted.At(0, 0), 4)) << s.name;
        // Column x1 is already the rim, so it must repeat the last column of the picture.
        EXPECT_EQ(0, std::memcmp(page.At(b.x1, b.y1 - 1), painted.At(s.width - 1, s.height - 1), 4))
            << s.name;
        boxes.push_back(b);
    }
    // Rims included, no two sprites share a pixel.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            // With its rim a sprite takes the columns from x0 - 1 up to but not including x1 + 1.
            // If one ends at x1 = 201, the next may start at x0 = 203 at the earliest, since 201 +
            // 1 <= 203 - 1. Being apart along one axis is enough.
            bool apart = a.x1 + 1 <= b.x0 - 1 || b.x1 + 1 <= a.x0 - 1 || a.y1 + 1 <= b.y0 - 1 ||
                         b.y1 + 1 <= a.y0 - 1;
            EXPECT_TRUE(apart) << sprites[i].name << " and " << sprites[j].name;
        }
}

// Four lookups, three of them for unknown names, must leave two lines in the log: the repeated
// name is reported the first time only, and the other name gets its own line. An unknown name
// gives a null pointer, which callers have to expect.
TEST_F(SpriteSheetTest, AnUnknownNameIsReportedOnce) {
    render::SpriteAtlas atlas({Drawing(4, 4, {Shape(ShapeKind::Rect, {0, 0, 4, 4})}, "known")});
    engine::LogCapture log;
    EXPECT_NE(atlas.Find("known"), nullptr);
    EXPECT_EQ(atlas.Find("portrait_nobody"), nullptr);
    EXPECT_EQ(atlas.Find("portrait_nobody"), nullptr);
    EXPECT_EQ(atlas.Find("other\nname"), nullptr);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[0].find("no sprite named \"portrait_nobody\""), std::string::npos)
        << log.Lines()[0];
    EXPECT_EQ(log.Lines()[1].find('\n'), std::string::npos) << "one line whatever the name";
}

}  // namespace
