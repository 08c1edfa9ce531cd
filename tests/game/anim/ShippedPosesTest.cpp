// Every shipped body can show every state of its animator: the clips find their bones, and the
// moving states really move the body.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "support/GameFixture.h"

namespace {

// Local placements of every object under `root`, in tree order.
std::vector<float> Placements(engine::GameObject& root) {
    std::vector<float> out;
    // An explicit stack instead of recursion. Siblings come out last to first, but the order is
    // the same on every call for an unchanged tree, which is all that comparing two results needs.
    std::vector<engine::GameObject*> stack{&root};
    while (!stack.empty()) {
        engine::GameObject* g = stack.back();
        stack.pop_back();
        engine::Vec3 p = g->transform().localPosition();
        engine::Quat q = g->transform().localRotation();
        // Seven floats per object, local rather than world, so a bone counts as moved only if its
        // own placement changed.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        for (const auto& c : g->transform().Children()) stack.push_back(c.get());
    }
    return out;
}

class ShippedPosesTest : public testsupport::GameTest {};

TEST_F(ShippedPosesTest, EveryBodyShowsEveryStateOfItsAnimator) {
    int animated = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(BRAKVALE_SOURCE_DATA_DIR) + "/prefabs")) {
        std::string file = "prefabs/" + entry.path().filename().string();
        // Each entry of the folder is loaded as a template, so whatever is put there has to be
        // one.
        auto tmpl = engine::Assets::LoadTemplateFile(file);
        engine::GameObject* body = engine::Instantiate(*tmpl);
        for (auto* animator : body->GetComponentsInChildren<engine::Animator>(true)) {
            if (!animator->controller()) continue;
            for (const auto& state : animator->controller()->states) {
                SCOPED_TRACE(file + " " + state.name);
                ASSERT_TRUE(animator->Play(state.name));
                ASSERT_NO_THROW(animator->Step(0.1f));
                auto early = Placements(animator->gameObject());
                // Only 30% of the length: a full cycle of a looping clip would bring back the same
                // pose and look like no movement.
                ASSERT_NO_THROW(animator->Step(state.length * 0.3f));
                // States that do not loop are only stepped, as they may already have come to rest.
                if (state.clip && state.loop) {
                    EXPECT_NE(Placements(animator->gameObject()), early) << "a looping clip moves";
                }
                ++animated;
            }
        }
        engine::SceneManager::Instance().Destroy(body);
        // Lets the destruction finish before the next body is created.
        Frames(1);
    }
    // Counts states, not bodies. Without it the test would pass with no prefabs or no controllers,
    // as the loops would check nothing.
    EXPECT_GT(animated, 20) << "the shipped bodies have animators";
}

}  // namespace
