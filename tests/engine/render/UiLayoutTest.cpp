/*
 * Checks how a tree of UI objects is turned into a flat list of draw commands. The tests build
 * canvases, rectangles and widgets through the fixture, call LayoutUi with a pointer state and
 * read the commands by index, so they depend on the list running from back to front. Most of them
 * lay out the same tree again after changing one property. The last test compares the highlighted
 * button with the answer of UI::ButtonAt over a grid of points.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UI.h"
#include "engine/ui/Widgets.h"
#include "support/EngineFixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec3;
namespace render = engine::render;
using Kind = render::UiCommand::Kind;

// Builds small UI trees on a screen of known size. The helpers return plain pointers for the tests
// to change, and Layout reads the current state of the scene anew on every call.
class UiLayoutTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The expected positions rest on this size: a rectangle centred in a canvas has its middle
        // at 400, 300.
        engine::Input::SetScreenSize(800, 600);
    }
    GameObject* Canvas(const std::string& name, int order) {
        GameObject* g = Spawn(name);
        g->AddComponent<engine::Canvas>()->sortingOrder = order;
        return g;
    }
    // A child rectangle of `size` centred in its parent.
    GameObject* Rect(GameObject* parent, const std::string& name, Vec3 size = {100, 50, 0}) {
        // The handle from Create ends with this method, so the caller gets a plain pointer and
        // owns nothing.
        auto go = GameObject::Create(name);
        GameObject* raw = go.get();
        raw->transform().SetParent(&parent->transform(), false);
        raw->AddComponent<engine::RectTransform>()->sizeDelta = size;
        return raw;
    }
    engine::Image* Image(GameObject* g, Color c) {
        auto* i = g->AddComponent<engine::Image>();
        i->color = c;
        return i;
    }
    // The fields of the pointer are whether there is one, x, y and whether it is pressed. The
    // default stands for a screen without a pointer, which gives the idle look.
    std::vector<render::UiCommand> Layout(render::UiPointer p = {}) {
        return render::LayoutUi(engine::SceneManager::Instance(), p);
    }
};

// The higher canvas is created first, so its place at the end of the list can only come from its
// sorting order. Each image has a colour channel of its own, which tells the commands apart.
TEST_F(UiLayoutTest, HigherCanvasesAndLaterChildrenDrawOnTop) {
    GameObject* top = Canvas("Top", 5);
    GameObject* low = Canvas("Low", 0);
    Image(Rect(top, "TopImage"), {1, 0, 0, 1});
    GameObject* panel = Rect(low, "Panel");
    Image(panel, {0, 1, 0, 1});
    Image(Rect(panel, "OnPanel"), {0, 0, 1, 1});
    auto ui = Layout();
    ASSERT_EQ(ui.size(), 3u);
    EXPECT_EQ(ui[0].color.g, 1.0f) << "the panel first";
    EXPECT_EQ(ui[1].color.b, 1.0f) << "its child above it";
    EXPECT_EQ(ui[2].color.r, 1.0f) << "the higher canvas last";
}

TEST_F(UiLayoutTest, RectanglesComeFromTheLayout) {
    GameObject* canvas = Canvas("Canvas", 0);
    Image(Rect(canvas, "Box", {200, 100, 0}), Color::White());
    auto ui = Layout();
    ASSERT_EQ(ui.size(), 1u);
    // Centred on 800 x 600, a 200 x 100 box starts at (800 - 200) / 2 = 300 and (600 - 100) / 2 =
    // 250.
    EXPECT_FLOAT_EQ(ui[0].rect.x, 300);
    EXPECT_FLOAT_EQ(ui[0].rect.y, 250);
    EXPECT_FLOAT_EQ(ui[0].rect.width, 200);
    EXPECT_FLOAT_EQ(ui[0].rect.height, 100);
}

TEST_F(UiLayoutTest, CanvasGroupsMultiplyAlphaAndHideAtZero) {
    GameObject* canvas = Canvas("Canvas", 0);
    GameObject* outer = Rect(canvas, "Outer");
    outer->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    GameObject* inner = Rect(outer, "Inner");
    inner->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    Image(inner, {1, 1, 1, 0.8f});
    auto* label = inner->AddComponent<engine::Text>();
    label->text = "20";
    auto ui = Layout();
    ASSERT_EQ(ui.size(), 2u);
    // The two groups give 0.5 * 0.5 = 0.25. The image multiplies this by its own 0.8 to get 0.2,
    // and the label, whose colour is opaque, keeps 0.25.
    EXPECT_FLOAT_EQ(ui[0].color.a, 0.2f);
    EXPECT_EQ(ui[1].kind, Kind::Text);
    EXPECT_FLOAT_EQ(ui[1].color.a, 0.25f);
    // Zero on the outer group hides the inner object too, although that one's own group is still
    // at 0.5.
    outer->GetComponent<engine::CanvasGroup>()->alpha = 0;
    EXPECT_TRUE(Layout().empty());
}

// The font size follows the scale of the object, 64 * 0.5 = 32. At scale 0 no command may be made
// at all, not even one with font size 0.
TEST_F(UiLayoutTest, LabelsScaleWithTheirRectangleAndVanishAtZero) {
    GameObject* canvas = Canvas("Canvas", 0);
    GameObject* box = Rect(canvas, "Timer", {160, 80, 0});
    auto* label = box->AddComponent<engine::Text>();
    label->text = "19";
    label->fontSize = 64;
    struct Case {
        float scale;
        int fontSize;  // 0: not drawn
    };
    for (Case c : {Case{1.0f, 64}, Case{0.5f, 32}, Case{0.0f, 0}}) {
        box->transform().SetLocalScale({c.scale, c.scale, c.scale});
        auto ui = Layout();
        if (c.fontSize == 0) {
            EXPECT_TRUE(ui.empty()) << c.scale;
            continue;
        }
        ASSERT_EQ(ui.size(), 1u) << c.scale;
        EXPECT_EQ(ui[0].fontSize, c.fontSize) << c.scale;
    }
}

TEST_F(UiLayoutTest, FilledImagesShowTheirShareFromTheLeft) {
    GameObject* canvas = Canvas("Canvas", 0);
    // A bar is 100 wide and starts at 350. The left edge stays there while the width follows the
    // fill, and a fill above 1 counts as 1.
    struct Case {
        float fill, width;
    } cases[] = {{0.25f, 25}, {1.0f, 100}, {1.7f, 100}};
    for (const auto& c : cases) {
        GameObject* bar = Rect(canvas, "Bar");
        auto* i = Image(bar, Color::White());
        i->type = engine::ImageType::Filled;
        i->fillAmount = c.fill;
        auto ui = Layout();
        ASSERT_EQ(ui.size(), 1u);
        EXPECT_FLOAT_EQ(ui[0].rect.x, 350) << c.fill;
        EXPECT_FLOAT_EQ(ui[0].rect.width, c.width) << c.fill;
        // Hides this bar before the next is made, so that each layout holds exactly one command.
        bar->SetActive(false);
    }
    EXPECT_TRUE(Layout().empty()) << "inactive objects are not drawn";
}

TEST_F(UiLayoutTest, SpriteImagesDrawTheirPictureCutByTheFill) {
    engine::SpriteShape square;
    square.at = {0, 0, 8, 8};
    render::SpriteAtlas atlas({{"bar", 8, 8, {square}}});
    // The coordinates of the uncut picture, against which the cut ones are compared.
    const render::SpriteUv whole = *atlas.Find("bar");
    GameObject* canvas = Canvas("Canvas", 0);
    auto* bar = Image(Rect(canvas, "Bar"), {1, 0, 0, 1});
    bar->sprite = "bar";
    bar->type = engine::ImageType::Filled;
    bar->fillAmount = 0.25f;
    Image(Rect(canvas, "Plain"), Color::White());
    // Capturing starts once the atlas is built, so the count at the end covers the layouts only.
    engine::LogCapture log;
    auto* lost = Image(Rect(canvas, "Lost"), Color::White());
    lost->sprite = "portrait_nobody";
    // The second pass gives the same commands but must not log the unknown sprite again.
    for (int frame = 0; frame < 2; ++frame) {
        auto ui = render::LayoutUi(engine::SceneManager::Instance(), {}, &atlas);
        ASSERT_EQ(ui.size(), 3u);
        EXPECT_EQ(ui[0].kind, Kind::Sprite);
        EXPECT_EQ(ui[0].color, (Color{1, 0, 0, 1})) << "tinted by the image's colour";
        EXPECT_FLOAT_EQ(ui[0].rect.width, 25);
        EXPECT_FLOAT_EQ(ui[0].uv.u0, whole.u0);
        EXPECT_FLOAT_EQ(ui[0].uv.u1, whole.u0 + (whole.u1 - whole.u0) * 0.25f)
            << "the picture is cut, not squeezed";
        EXPECT_FLOAT_EQ(ui[0].uv.v0, whole.v0);
        EXPECT_FLOAT_EQ(ui[0].uv.v1, whole.v1);
        EXPECT_EQ(ui[1].kind, Kind::Rect);
        EXPECT_EQ(ui[2].kind, Kind::RoundedRect) << "an unknown sprite stays visible";
    }
    EXPECT_EQ(log.Lines().size(), 1u) << "reported once, not every frame";
}

TEST_F(UiLayoutTest, OnlyObjectsUnderACanvasAreDrawn) {
    GameObject* loose = Spawn("Loose");
    loose->AddComponent<engine::RectTransform>();
    Image(loose, Color::White());
    EXPECT_TRUE(Layout().empty());
}

TEST_F(UiLayoutTest, ButtonImagesShowHoverPressAndDisabled) {
    GameObject* canvas = Canvas("Canvas", 0);
    GameObject* go = Rect(canvas, "Button");
    // A middle grey leaves room to become both lighter under the pointer and darker when pressed.
    Image(go, {0.5f, 0.5f, 0.5f, 1});
    auto* button = go->AddComponent<engine::Button>();
    float idle = Layout()[0].color.r;
    float away = Layout({true, 10, 10, false})[0].color.r;
    float hover = Layout({true, 400, 300, false})[0].color.r;
    float pressed = Layout({true, 400, 300, true})[0].color.r;
    EXPECT_EQ(away, idle);
    EXPECT_GT(hover, idle);
    EXPECT_LT(pressed, idle);
    EXPECT_EQ(Layout({false, 400, 300, false})[0].color.r, idle) << "no pointer, no hover";
    button->interactable = false;
    EXPECT_LT(Layout()[0].color.a, 1.0f);
}

// The three colours start opaque, so after the button is disabled their alphas must be equal to
// each other and below 1. The list holds the button's own image first, then the icon and the
// label.
TEST_F(UiLayoutTest, WhatLiesOnADisabledButtonFadesWithIt) {
    GameObject* canvas = Canvas("Canvas", 0);
    GameObject* go = Rect(canvas, "Button");
    Image(go, {0.5f, 0.5f, 0.5f, 1});
    auto* button = go->AddComponent<engine::Button>();
    Image(Rect(go, "Icon"), Color::White());
    auto* label = Rect(go, "Label")->AddComponent<engine::Text>();
    label->text = "Skip level";
    label->color = Color::White();
    auto ui = Layout();
    ASSERT_EQ(ui.size(), 3u);
    EXPECT_EQ(ui[1].color.a, 1.0f);
    EXPECT_EQ(ui[2].color.a, 1.0f);
    button->interactable = false;
    ui = Layout();
    ASSERT_EQ(ui.size(), 3u);
    EXPECT_EQ(ui[1].color.a, ui[0].color.a) << "the icon fades as the button does";
    EXPECT_EQ(ui[2].color.a, ui[0].color.a) << "and so does the label";
    EXPECT_LT(ui[2].color.a, 1.0f);
}

// The layout finds the hovered button in its own walk; it must be the one a press goes to.
TEST_F(UiLayoutTest, TheHoveredButtonIsTheOneAPressWouldReach) {
    // Dark enough that the highlight shows as more green than this, which is how the loop below
    // recognises a lit button.
    const Color base{0.2f, 0.2f, 0.2f, 1};
    auto button = [&](GameObject* parent, const std::string& name, Vec3 size, Vec3 at) {
        GameObject* g = Rect(parent, name, size);
        g->GetComponent<engine::RectTransform>()->anchoredPosition = at;
        Image(g, base);
        return g->AddComponent<engine::Button>();
    };
    GameObject* high = Canvas("High", 5);  // earlier in the hierarchy, yet above
    GameObject* low = Canvas("Low", 0);
    button(high, "HighButton", {120, 80, 0}, {150, 0, 0});
    engine::Button* wide = button(low, "Wide", {400, 200, 0}, {0, 0, 0});
    // A button lying on another: only the inner one may light up, not its parent as well.
    button(&wide->gameObject(), "OnWide", {60, 40, 0}, {-40, -80, 0});
    button(low, "Over", {160, 120, 0}, {100, 0, 0});
    // Covers part of Wide. Where a press would reach this button nothing may light up, including
    // the button beneath it.
    button(low, "Disabled", {100, 100, 0}, {-120, 0, 0})->interactable = false;
    GameObject* blocker = Rect(low, "Blocker", {80, 80, 0});
    blocker->GetComponent<engine::RectTransform>()->anchoredPosition = {-150, 60, 0};
    // An image without a button on top of Wide. Its green of 0.1 is below the base colour, so it
    // can't be taken for a lit button.
    Image(blocker, {0.9f, 0.1f, 0.1f, 1});
    GameObject* ghost = Rect(low, "Ghost", {800, 600, 0});
    // Covers the whole screen and lies above the other buttons of this canvas, so it tests that
    // the layout and ButtonAt treat a group that doesn't block in the same way.
    ghost->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
    button(ghost, "GhostButton", {100, 100, 0}, {0, -60, 0});
    GameObject* hidden = Rect(low, "Hidden", {800, 600, 0});
    hidden->AddComponent<engine::CanvasGroup>()->alpha = 0;
    button(hidden, "HiddenButton", {100, 100, 0}, {60, 60, 0});

    int hovers = 0;
    // The steps of 15 give 53 columns and 40 rows, 2120 points in all.
    for (float x = 5; x < 800; x += 15)
        for (float y = 5; y < 600; y += 15) {
            engine::Button* expected = engine::UI::ButtonAt({x, y, 0});
            // ButtonAt can return a button that isn't interactable. It takes the press without
            // reacting, so it counts as no highlight.
            if (expected && !expected->IsInteractable()) expected = nullptr;
            std::vector<engine::ScreenRect> lit;
            // The margin of 0.01 keeps rounding in the colour from counting as a highlight.
            for (const auto& c : Layout({true, x, y, false}))
                if (c.color.g > base.g + 0.01f) lit.push_back(c.rect);
            if (!expected) {
                EXPECT_TRUE(lit.empty()) << "at " << x << "," << y;
                continue;
            }
            ++hovers;
            engine::ScreenRect want =
                expected->gameObject().GetComponent<engine::RectTransform>()->screenRect();
            // One lit rectangle and no more, which also makes lit[0] below valid.
            ASSERT_EQ(lit.size(), 1u) << "at " << x << "," << y;
            EXPECT_EQ(lit[0].x, want.x)
                << "at " << x << "," << y << ": " << expected->gameObject().name;
            EXPECT_EQ(lit[0].y, want.y) << "at " << x << "," << y;
        }
    // Without this count the test would pass even if no button were ever found.
    EXPECT_GT(hovers, 100) << "the points cover the buttons";
}

}  // namespace
