/*
 * Runs the tween helpers for UI widgets and checks that each ends on its exact value, keeps to its
 * range and stops when its widget is destroyed. The main test is a table: a case adds a component
 * to an object, starts a helper on it and reads the driven value back, once on an object that
 * survives and once on one destroyed half-way. The other two tests cover fill amounts aimed
 * outside 0 to 1 and a widget that goes because its parent does.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UITweens.h"
#include "support/EngineFixture.h"

namespace {

using engine::Color;
using engine::Tweens;

class UITweensTest : public testsupport::EngineTest {};

// Each helper on a fresh widget: it reaches its end value on time, and a second one on a widget
// destroyed half-way dies without touching it.
struct HelperCase {
    const char* what;
    // Adds the component as well as starting the tween, so it must run once per object and before
    // `read`, which looks that component up.
    std::function<engine::TweenRef(engine::GameObject&)> start;
    std::function<float(engine::GameObject&)> read;  // the value the helper drives
    float end;
};

TEST_F(UITweensTest, HelpersReachTheirEndAndDieWithTheirTarget) {
    HelperCase cases[] = {
        {"canvas group alpha",
         [](engine::GameObject& g) {
             return engine::FadeTo(*g.AddComponent<engine::CanvasGroup>(), 0.25f, 0.3f);
         },
         [](engine::GameObject& g) { return g.GetComponent<engine::CanvasGroup>()->alpha; }, 0.25f},
        {"image colour",
         [](engine::GameObject& g) {
             // The helper gets a whole colour, but the case follows the red channel alone.
             return engine::ColorTo(*g.AddComponent<engine::Image>(), Color{0.5f, 0, 0, 0.5f},
                                    0.3f);
         },
         [](engine::GameObject& g) { return g.GetComponent<engine::Image>()->color.r; }, 0.5f},
        {"image alpha",
         [](engine::GameObject& g) {
             return engine::FadeTo(*g.AddComponent<engine::Image>(), 0.0f, 0.3f);
         },
         [](engine::GameObject& g) { return g.GetComponent<engine::Image>()->color.a; }, 0.0f},
        {"image fill",
         [](engine::GameObject& g) {
             return engine::FillAmountTo(*g.AddComponent<engine::Image>(), 0.4f, 0.3f);
         },
         [](engine::GameObject& g) { return g.GetComponent<engine::Image>()->fillAmount; }, 0.4f},
        {"text colour",
         [](engine::GameObject& g) {
             return engine::ColorTo(*g.AddComponent<engine::Text>(), Color{0, 0.75f, 0, 1}, 0.3f);
         },
         [](engine::GameObject& g) { return g.GetComponent<engine::Text>()->color.g; }, 0.75f},
        {"text alpha",
         [](engine::GameObject& g) {
             return engine::FadeTo(*g.AddComponent<engine::Text>(), 0.0f, 0.3f);
         },
         [](engine::GameObject& g) { return g.GetComponent<engine::Text>()->color.a; }, 0.0f},
    };
    for (const auto& c : cases) {
        engine::Engine::Reset();
        engine::GameObject* kept = Spawn("Kept");
        engine::GameObject* doomed = Spawn("Doomed");
        int completed = 0;
        c.start(*kept).OnComplete([&] { ++completed; });
        // Same helper, same length, so the object destroyed below is the only difference between
        // the two tweens.
        auto dying = c.start(*doomed);
        int dyingCompleted = 0;
        dying.OnComplete([&] { ++dyingCompleted; });
        Frames(1);
        RunFor(0.15);
        float midway = c.read(*kept);
        // Half of the 0.3 s has passed. A helper that jumped straight to its end would fail here,
        // and so would a case whose start already equals its end.
        EXPECT_NE(midway, c.end) << c.what;
        engine::Destroy(doomed);
        Frames(2);  // gone at the end of the first, noticed by the tweens in the second
        EXPECT_FALSE(dying.IsActive()) << c.what;
        // 0.15 + 0.2 s and the two frames between exceed 0.3 s, so the kept tween has finished.
        RunFor(0.2);
        EXPECT_EQ(completed, 1) << c.what;
        EXPECT_EQ(dyingCompleted, 0) << c.what;
        EXPECT_FLOAT_EQ(c.read(*kept), c.end) << c.what;
        EXPECT_EQ(Tweens::ActiveCount(), 0) << c.what;
    }
}

TEST_F(UITweensTest, FillAmountStaysWithinItsRangeTowardAnyEnd) {
    auto* image = Spawn("Bar")->AddComponent<engine::Image>();
    image->fillAmount = 0.5f;
    // Linear from 0.5 to -0.5 crosses 0 after half the time, 0.1 s; from there on the fill has to
    // stay at 0 instead of turning negative.
    engine::FillAmountTo(*image, -0.5f, 0.2f).SetEase(engine::Ease::Linear);
    Frames(1);
    float lowest = 1;
    // Checks after every single frame, because a value outside the range in mid-tween would not
    // show at the end.
    for (int i = 0; i < 15; ++i) {
        Frames(1);
        EXPECT_GE(image->fillAmount, 0.0f);
        lowest = std::min(lowest, image->fillAmount);
    }
    EXPECT_FLOAT_EQ(image->fillAmount, 0.0f);
    engine::FillAmountTo(*image, 3.0f, 0.2f);
    RunFor(0.3);
    EXPECT_FLOAT_EQ(image->fillAmount, 1.0f);
}

TEST_F(UITweensTest, ATweenOnADestroyedParentsWidgetDiesToo) {
    engine::GameObject* screen = Spawn("Screen");
    auto child = engine::GameObject::Create("Hint");
    auto* text = child->AddComponent<engine::Text>();
    child->transform().SetParent(&screen->transform());
    child.reset();  // the scene owns it now
    // Lasts far longer than the few frames run here, so it can only become inactive through the
    // destroyed parent.
    auto t = engine::FadeTo(*text, 0.0f, 1.0f);
    Frames(2);
    engine::Destroy(screen);
    Frames(2);
    EXPECT_FALSE(t.IsActive());
}

}  // namespace
