#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/MeshTweens.h"
#include "engine/scene/Scene.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UITweens.h"
#include "engine/ui/Widgets.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::TweenRef;
using engine::Vec3;

class HelperTargetTest : public testsupport::EngineTest {};

// Every helper kind, on the case that used to differ between them: the target's object is
// destroyed while code still holds the component. The tween dies silently: no more steps, no
// completion.
TEST_F(HelperTargetTest, ATweenWhoseTargetsObjectIsDestroyedDiesSilently) {
    struct Case {
        const char* helper;
        // Adds the target to `go` and starts the helper on it; returns the held component.
        std::function<std::shared_ptr<engine::Component>(GameObject&, TweenRef&)> start;
    };
    auto transform = [](TweenRef (*make)(engine::Transform&)) {
        return [make](GameObject& go, TweenRef& t) {
            t = make(go.transform());
            return go.transform().shared_from_this();
        };
    };
    const Case cases[] = {
        {"MoveTo", transform([](engine::Transform& x) {
             return MoveTo(x, {5, 0, 0}, 1);
         })},
        {"LocalMoveTo", transform([](engine::Transform& x) {
             return LocalMoveTo(x, {5, 0, 0}, 1);
         })},
        {"RotateTo", transform([](engine::Transform& x) {
             return RotateTo(x, Vec3{0, 90, 0}, 1);
         })},
        {"LocalRotateTo", transform([](engine::Transform& x) {
             return LocalRotateTo(x, {0, 90, 0}, 1);
         })},
        {"LookAt", transform([](engine::Transform& x) {
             return LookAt(x, {5, 0, 5}, 1);
         })},
        {"ScaleTo", transform([](engine::Transform& x) { return ScaleTo(x, 2.0f, 1); })},
        {"CanvasGroup FadeTo",
         [](GameObject& go, TweenRef& t) {
             auto* g = go.AddComponent<engine::CanvasGroup>();
             t = FadeTo(*g, 0.0f, 1);
             return g->shared_from_this();
         }},
        {"Image ColorTo",
         [](GameObject& go, TweenRef& t) {
             auto* i = go.AddComponent<engine::Image>();
             t = ColorTo(*i, engine::Color{1, 0, 0, 1}, 1);
             return i->shared_from_this();
         }},
        {"Image FadeTo",
         [](GameObject& go, TweenRef& t) {
             auto* i = go.AddComponent<engine::Image>();
             t = FadeTo(*i, 0.0f, 1);
             return i->shared_from_this();
         }},
        {"Image FillAmountTo",
         [](GameObject& go, TweenRef& t) {
             auto* i = go.AddComponent<engine::Image>();
             t = FillAmountTo(*i, 0.0f, 1);
             return i->shared_from_this();
         }},
        {"Text ColorTo",
         [](GameObject& go, TweenRef& t) {
             auto* x = go.AddComponent<engine::Text>();
             t = ColorTo(*x, engine::Color{1, 0, 0, 1}, 1);
             return x->shared_from_this();
         }},
        {"Text FadeTo",
         [](GameObject& go, TweenRef& t) {
             auto* x = go.AddComponent<engine::Text>();
             t = FadeTo(*x, 0.0f, 1);
             return x->shared_from_this();
         }},
        {"MeshRenderer ColorTo",
         [](GameObject& go, TweenRef& t) {
             auto* r = go.AddComponent<engine::MeshRenderer>();
             t = ColorTo(*r, engine::Color{1, 0, 0, 1}, 1);
             return r->shared_from_this();
         }},
        {"MeshRenderer FadeTo",
         [](GameObject& go, TweenRef& t) {
             auto* r = go.AddComponent<engine::MeshRenderer>();
             t = FadeTo(*r, 0.0f, 1);
             return r->shared_from_this();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helper);
        engine::Engine::Reset();
        GameObject* go = Spawn("Target");
        TweenRef tween;
        std::shared_ptr<engine::Component> held = c.start(*go, tween);
        int steps = 0;
        bool completed = false;
        tween.OnUpdate([&] { ++steps; }).OnComplete([&] { completed = true; });
        Frames(10);
        ASSERT_GT(steps, 0) << "it ran while the target lived";
        const int stepsBefore = steps;
        engine::Destroy(go);
        Frames(1);
        ASSERT_TRUE(held->IsDestroyed()) << "still held by code, but destroyed";
        Frames(120);
        EXPECT_LE(steps, stepsBefore + 1) << "no steps after the destroying frame";
        EXPECT_FALSE(completed);
        EXPECT_FALSE(tween.IsActive());
        EXPECT_EQ(engine::Tweens::ActiveCount(), 0);
    }
}

}  // namespace
