/*
 * Steps mesh renderers and particle effects through simulated time and checks how they end, die or
 * keep running. The timed tests start a tween or activate an object, advance the fixture's clock
 * with RunFor or Frames, and then read the component's state. The waits fall clearly before or
 * after an end time, so frame rounding does not decide a result. Another test leaves time out and
 * checks that objects made from one template do not share a material.
 */
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/MeshTweens.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "support/EngineFixture.h"

namespace {

using engine::Color;
using engine::MeshRenderer;
using engine::ParticleEffect;

class MeshTest : public testsupport::EngineTest {};

TEST_F(MeshTest, ColourAndAlphaTweensReachTheirEnd) {
    auto* r = Spawn("Body")->AddComponent<MeshRenderer>();
    engine::ColorTo(*r, Color{0.5f, 0.5f, 0.5f, 1}, 0.2f);
    RunFor(0.3);
    EXPECT_EQ(r->material().color, (Color{0.5f, 0.5f, 0.5f, 1}));
    engine::FadeTo(*r, 0.5f, 0.2f);
    // Halfway through the 0.2 fade from 1 to 0.5 the alpha must still be above its end; after 0.3
    // in total it must rest exactly on it.
    RunFor(0.1);
    EXPECT_GT(r->material().color.a, 0.5f);
    EXPECT_FLOAT_EQ(r->material().color.r, 0.5f);  // only the alpha moves
    RunFor(0.2);
    EXPECT_FLOAT_EQ(r->material().color.a, 0.5f);
}

TEST_F(MeshTest, TweensDieWithTheirRenderer) {
    engine::GameObject* go = Spawn("Body");
    auto* r = go->AddComponent<MeshRenderer>();
    int completed = 0;
    auto fade = engine::FadeTo(*r, 0, 1.0f).OnComplete([&] { ++completed; });
    auto tint = engine::ColorTo(*r, Color::Black(), 1.0f);
    Frames(3);
    engine::Destroy(go);
    Frames(2);
    EXPECT_FALSE(fade.IsActive());
    EXPECT_FALSE(tint.IsActive());
    // Runs past the second the tweens would have taken: dying with the renderer must not count as
    // completing.
    RunFor(1.0);
    EXPECT_EQ(completed, 0);
}

TEST_F(MeshTest, EachCopyOwnsItsMaterial) {
    auto tmpl = engine::Assets::ParseTemplate(
        R"({"name": "Box", "components": [
             {"type": "MeshRenderer", "shape": "capsule", "size": [1, 2, 1],
              "color": [1, 0, 0]}]})",
        "box");
    auto* a = engine::Instantiate(*tmpl)->GetComponent<MeshRenderer>();
    auto* b = engine::Instantiate(*tmpl)->GetComponent<MeshRenderer>();
    EXPECT_EQ(a->shape, engine::PrimitiveShape::Capsule);
    EXPECT_EQ(a->size, (engine::Vec3{1, 2, 1}));
    // The template gives three colour numbers, so alpha is filled in as 1.
    EXPECT_EQ(a->material().color, (Color{1, 0, 0, 1}));
    a->material().color = Color::Grey();
    EXPECT_EQ(b->material().color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(tmpl->GetComponent<MeshRenderer>()->material().color, (Color{1, 0, 0, 1}));
}

TEST_F(MeshTest, ParticleEffectsPlayForTheirDurationOrLoop) {
    struct Case {
        bool looping;
        bool playingAfter;
    } cases[] = {{false, false}, {true, true}};
    for (auto c : cases) {
        engine::Engine::Reset();
        auto obj = engine::GameObject::Create("Sparks");
        auto* p = obj->AddComponent<ParticleEffect>();
        p->duration = 0.5f;
        p->looping = c.looping;
        // Inactive before it enters the scene, so that the later activation starts it and not
        // AddRoot.
        obj->SetActive(false);
        engine::SceneManager::Instance().AddRoot(obj);
        EXPECT_FALSE(p->isPlaying());
        p->gameObject().SetActive(true);  // plays on activation, as pooled effects do
        EXPECT_TRUE(p->isPlaying());
        RunFor(0.4);
        EXPECT_TRUE(p->isPlaying());
        // Now 0.6 into a duration of 0.5: the single run has ended, the looping one has wrapped to
        // about 0.1.
        RunFor(0.2);
        EXPECT_EQ(p->isPlaying(), c.playingAfter) << c.looping;
        if (c.looping) {
            EXPECT_LT(p->time(), 0.5f);
        }
        p->Stop();
        EXPECT_FALSE(p->isPlaying());
        p->Play();
        EXPECT_TRUE(p->isPlaying());
        p->gameObject().SetActive(false);
        EXPECT_FALSE(p->isPlaying());
    }
}

}  // namespace
