/*
 * Runs the tween helpers for transforms, UI widgets and mesh renderers through one scenario: the
 * target's object is destroyed while the test still holds the component. A table pairs each
 * helper's name with a function that prepares the target, starts the tween and hands back the
 * component. One loop then counts steps before and after the destruction and checks that the tween
 * ends without reporting completion.
 */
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

constexpr engine::Color kRed{1, 0, 0, 1};
// Adds the target to the object, starts the helper on it and returns the component, which the
// test keeps holding.
using Start = std::function<std::shared_ptr<engine::Component>(GameObject&, TweenRef&)>;

// The component type has to be named by the caller, as it cannot be deduced from a lambda. The
// lambdas in the table capture nothing, so they convert to the plain function pointer taken here.
template <class C>
Start On(TweenRef (*make)(C&)) {
    return [make](GameObject& go, TweenRef& t) {
        auto* c = go.AddComponent<C>();
        t = make(*c);
        // Hands out shared ownership, which keeps the component's memory valid after its object is
        // destroyed.
        return c->shared_from_this();
    };
}
// An object already has its transform, so nothing is added here, unlike in On.
Start OnTransform(TweenRef (*make)(engine::Transform&)) {
    return [make](GameObject& go, TweenRef& t) {
        t = make(go.transform());
        return go.transform().shared_from_this();
    };
}

// Every helper kind, on the case that used to differ between them: the target's object is
// destroyed while code still holds the component. The tween dies silently: no more steps, no
// completion.
TEST_F(HelperTargetTest, ATweenWhoseTargetsObjectIsDestroyedDiesSilently) {
    struct Case {
        const char* helper;
        Start start;
    };
    const Case cases[] = {
        {"MoveTo", OnTransform([](engine::Transform& x) {
             return MoveTo(x, {5, 0, 0}, 1);
         })},
        {"LocalMoveTo", OnTransform([](engine::Transform& x) {
             return LocalMoveTo(x, {5, 0, 0}, 1);
         })},
        {"RotateTo", OnTransform([](engine::Transform& x) {
             return RotateTo(x, Vec3{0, 90, 0}, 1);
         })},
        {"LocalRotateTo", OnTransform([](engine::Transform& x) {
             return LocalRotateTo(x, {0, 90, 0}, 1);
         })},
        {"LookAt", OnTransform([](engine::Transform& x) {
             return LookAt(x, {5, 0, 5}, 1);
         })},
        {"ScaleTo", OnTransform([](engine::Transform& x) { return ScaleTo(x, 2.0f, 1); })},
        {"CanvasGroup FadeTo",
         On<engine::CanvasGroup>([](engine::CanvasGroup& g) { return FadeTo(g, 0.0f, 1); })},
        {"Image ColorTo", On<engine::Image>([](engine::Image& i) { return ColorTo(i, kRed, 1); })},
        {"Image FadeTo", On<engine::Image>([](engine::Image& i) { return FadeTo(i, 0.0f, 1); })},
        {"Image FillAmountTo",
         On<engine::Image>([](engine::Image& i) { return FillAmountTo(i, 0.0f, 1); })},
        {"Text ColorTo", On<engine::Text>([](engine::Text& x) { return ColorTo(x, kRed, 1); })},
        {"Text FadeTo", On<engine::Text>([](engine::Text& x) { return FadeTo(x, 0.0f, 1); })},
        {"MeshRenderer ColorTo",
         On<engine::MeshRenderer>([](engine::MeshRenderer& r) { return ColorTo(r, kRed, 1); })},
        {"MeshRenderer FadeTo",
         On<engine::MeshRenderer>([](engine::MeshRenderer& r) { return FadeTo(r, 0.0f, 1); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helper);
        // Clears what the previous helper left behind, so that the active count at the end speaks
        // for this case alone.
        engine::Engine::Reset();
        GameObject* go = Spawn("Target");
        TweenRef tween;
        // Must outlive the checks below. Without this reference the component could be freed, and
        // the case of a destroyed but still held target would not arise.
        std::shared_ptr<engine::Component> held = c.start(*go, tween);
        int steps = 0;
        bool completed = false;
        tween.OnUpdate([&] { ++steps; }).OnComplete([&] { completed = true; });
        Frames(10);
        // Shows that the tween really ran. Otherwise a helper that did nothing would pass all the
        // later checks.
        ASSERT_GT(steps, 0) << "it ran while the target lived";
        const int stepsBefore = steps;
        engine::Destroy(go);
        Frames(1);
        ASSERT_TRUE(held->IsDestroyed()) << "still held by code, but destroyed";
        // Runs on for many more frames, so that a tween still alive would add steps or report
        // completion.
        Frames(120);
        // One more step is allowed because destruction waits for the end of the frame, so the
        // tween may still advance during that frame.
        EXPECT_LE(steps, stepsBefore + 1) << "no steps after the destroying frame";
        EXPECT_FALSE(completed);
        EXPECT_FALSE(tween.IsActive());
        EXPECT_EQ(engine::Tweens::ActiveCount(), 0);
    }
}

}  // namespace
