/*
 * Checks the order of work inside a frame, and what survives a scene reload and an engine reset.
 * Components and callbacks append a word to one shared list when they run, so comparing the list
 * shows both the order and the number of calls. Tests run some frames to set things up, clear the
 * list, then run the frames they watch. The reset test looks at the counts and settings of the
 * engine's services instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/DataSource.h"
#include "engine/scene/Scene.h"
#include "engine/time/DelayedTasks.h"
#include "engine/time/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "support/CodeScenes.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using Calls = std::vector<std::string>;

// Global so that the lambdas without captures can write to it; it outlives a test and has to be
// cleared.
Calls gCalls;

// Logs every stage it takes part in during the frames it is told to watch.
class StageLog : public engine::ComponentOf<StageLog> {
  public:
    static constexpr const char* kTypeName = "StageLog";
    void OnTriggerEnter(engine::Collider&) override { gCalls.push_back("trigger"); }

  protected:
    // Sets up a routine, a tween and a task in the first frame, so that each has its turn in the
    // second, the one the test watches.
    void Start() override {
        gCalls.push_back("start");
        StartRoutine(Resume());
        engine::Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 10.0f).OnUpdate([] {
            gCalls.push_back("tween");
        });
        // Even with a delay of 0 the task is expected in the frame after this one.
        engine::DelayedTasks::After(0, [] { gCalls.push_back("task"); });
    }
    void Update() override { gCalls.push_back("update"); }
    void LateUpdate() override { gCalls.push_back("late"); }

  private:
    engine::Routine Resume() {
        co_await engine::NextFrame{};
        gCalls.push_back("routine");
    }
};

// Clicks the button on the second poll only: the first raises frame to 1 and gives nothing, the
// second makes it 2 and clicks, and later ones are past it. The setup frame thus stays free of
// clicks.
class ClickOnce final : public engine::InputSource {
  public:
    int frame = 0;
    engine::InputFrame Poll(double) override {
        engine::InputFrame f;
        if (++frame == 2) f.clicks = {"Canvas/Button"};
        return f;
    }
};

class FrameTest : public testsupport::EngineTest {
  protected:
    void TearDown() override {
        // The input source is engine-wide, so it is taken out before the next test can meet it.
        engine::Input::SetSource(nullptr);
        gCalls.clear();
        EngineTest::TearDown();
    }
    static void AddButton() {
        GameObject* canvas = Spawn("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto button = GameObject::Create("Button");
        button->AddComponent<engine::RectTransform>();
        button->AddComponent<engine::Button>()->onClick.AddListener(
            [] { gCalls.push_back("click"); });
        // Gives the button the path "Canvas/Button" that ClickOnce asks for.
        button->transform().SetParent(&canvas->transform(), false);
    }
    // A trigger, and a collider away from it (Visitor).
    static GameObject* AddTriggerAndVisitor() {
        GameObject* zone = Spawn("Zone");
        zone->AddComponent<engine::BoxCollider>()->isTrigger = true;
        zone->AddComponent<StageLog>();
        GameObject* visitor = Spawn("Visitor");
        // Out of the zone's reach, so that the trigger fires only when the test moves the visitor
        // in.
        visitor->transform().SetPosition({10, 0, 0});
        visitor->AddComponent<engine::SphereCollider>();
        return visitor;
    }
};

// The stages of a frame run in the documented order, whichever service's objects the scene
// holds first.
TEST_F(FrameTest, StagesRunInTheirOrderWhateverTheSceneOrder) {
    for (bool buttonFirst : {true, false}) {
        SCOPED_TRACE(buttonFirst ? "button first" : "colliders first");
        engine::Engine::Reset();
        gCalls.clear();
        if (buttonFirst) AddButton();
        GameObject* visitor = AddTriggerAndVisitor();
        if (!buttonFirst) AddButton();
        // A new source for each pass, as its count must start at 0: a reused one would be at polls
        // 3 and 4 in the second pass and never click.
        engine::Input::SetSource(std::make_shared<ClickOnce>());
        Frames(1);  // start; the routine, tween and task are set up
        gCalls.clear();
        // Brings the visitor into the zone, so that the enter callback falls in the watched frame.
        visitor->transform().SetPosition({0, 0, 0});
        Frames(1);
        EXPECT_EQ(gCalls,
                  (Calls{"click", "trigger", "update", "routine", "tween", "task", "late"}));
    }
}

// Asks for a reload in its update, in the frame it is told to.
class Restarter : public engine::ComponentOf<Restarter> {
  public:
    static constexpr const char* kTypeName = "Restarter";
    bool restartNow = false;

  protected:
    void OnEnable() override { StartRoutine(Count()); }
    void Update() override {
        if (restartNow) engine::SceneManager::Instance().LoadScene("again");
    }

  private:
    // Adds one word per frame for as long as it lives, so the number of words tells how many
    // frames it ran.
    engine::Routine Count() {
        for (;;) {
            co_await engine::NextFrame{};
            gCalls.push_back("routine");
        }
    }
};

TEST_F(FrameTest, NothingOfTheOldSceneRunsOnceAReloadIsAskedFor) {
    // Any scene name yields one new Restarter with restartNow off, so the new scene does not ask
    // for another reload.
    testsupport::UseCodeScenes([](const std::string&) {
        auto go = GameObject::Create("Fresh");
        go->AddComponent<Restarter>();
        return std::vector<std::shared_ptr<GameObject>>{go};
    });
    auto* old = Spawn("Old")->AddComponent<Restarter>();
    // This tween has no target, so it must be stopped by the reload itself and not through an
    // object it belongs to.
    engine::Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 10.0f).OnUpdate([] {
        gCalls.push_back("tween");
    });
    engine::DelayedTasks::After(0.05, [] { gCalls.push_back("task"); });
    Frames(2);  // a tween first advances in the frame after it was made
    // The first frame gives a routine, the second a routine and the tween's first step; the task
    // is still waiting.
    EXPECT_EQ(gCalls, (Calls{"routine", "routine", "tween"}));
    gCalls.clear();
    old->restartNow = true;
    Frames(1);
    // The request comes in the update stage, ahead of routines, tweens and tasks, so their turns
    // later in that same frame must be skipped.
    EXPECT_EQ(gCalls, Calls{}) << "the old routine, tween and task stop in the asking frame";
    EXPECT_EQ(engine::SceneManager::Instance().LoadCount(), 1);
    Frames(5);
    EXPECT_EQ(gCalls, Calls(5, "routine")) << "only the new scene's routine runs";
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0);
    EXPECT_EQ(engine::DelayedTasks::Count(), 0u);
}

TEST_F(FrameTest, ResetLeavesNothingBehindAndKeepsTheBoot) {
    engine::Engine::Boot(
        engine::EngineConfig{"data", {[] { engine::ComponentRegistry::Register<StageLog>(); }}});
    AddTriggerAndVisitor();
    AddButton();
    Frames(2);
    // Changed gravity and a pending load give Reset something to undo, beside the objects and
    // running work.
    engine::Physics::SetGravity({0, 0, 0});
    engine::SceneManager::Instance().LoadScene("next");
    // Guards against an empty pass: with nothing running beforehand, the zero counts below would
    // prove nothing.
    ASSERT_GT(engine::Routines::Count() + engine::Tweens::ActiveCount(), 0u);

    engine::Engine::Reset();
    auto& scene = engine::SceneManager::Instance();
    EXPECT_EQ(scene.ObjectCount(), 0u);
    EXPECT_FALSE(scene.HasPendingLoad());
    EXPECT_EQ(scene.LoadCount(), 0);
    EXPECT_EQ(engine::Physics::ColliderCount(), 0u);
    EXPECT_EQ(engine::Routines::Count(), 0u);
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0);
    EXPECT_EQ(engine::DelayedTasks::Count(), 0u);
    EXPECT_EQ(engine::Time::Now(), 0.0);
    EXPECT_EQ(engine::Time::FrameCount(), 0u);
    EXPECT_FLOAT_EQ(engine::Physics::gravity().y, engine::Physics::kDefaultGravity.y);
    // Booted again with the same config: its component types and a data source are there.
    EXPECT_TRUE(engine::ComponentRegistry::Has("StageLog"));
    // One of the engine's own types, to go with the one that the config's callback registered.
    EXPECT_TRUE(engine::ComponentRegistry::Has("BoxCollider"));
    EXPECT_TRUE(engine::DataSource::IsSet());
    // Reset boots again with the last config, so an empty one is left here to keep StageLog's
    // registration out of later tests.
    engine::Engine::Boot({});
}

}  // namespace
