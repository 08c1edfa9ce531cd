/*
 * Builds a level out of plain objects in memory and runs the real townsperson, level and
 * navigation code on it. BuildTown turns a TownLayout into templates, hands them to GameData,
 * makes the level current and bakes the mesh; Place then creates townspeople, and the static
 * helpers read their state back. The event buses, GameData and the mesh cache are shared
 * singletons that outlive a test, so SetUp and TearDown clear what this fixture leaves in them. A
 * test calls BuildTown before Place and then lets game time pass by running frames.
 */
#pragma once
// A small town for the townspeople's tests, made in code: flat walkable ground with a
// navigation mesh, a few destinations, townsperson templates with a fear volume and markers,
// and enemy-tagged colliders placed by hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/core/LevelsSettings.h"
#include "game/core/PrefabsSO.h"
#include "game/level/Level.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralModel.h"
#include "game/neutrals/NeutralView.h"
#include "support/EngineFixture.h"

namespace towntest {

using Brakvale::Neutral;
using Brakvale::NeutralBehaviorState;
using engine::Vec3;

// Raises OnUpdate every frame, as the game manager does.
class BusTicker final : public engine::ComponentOf<BusTicker> {
  public:
    static constexpr const char* kTypeName = "BusTicker";

  protected:
    // The fixture spawns no game manager, so without this component nothing here would raise
    // OnUpdate and whatever listens to it would stand still.
    void Update() override { Brakvale::EventSystem::Instance().MainEvents().OnUpdate.Raise(); }
};

struct TownLayout {
    // Side of the square ground around the origin.
    float groundSize = 80.0f;
    // World positions. With the default side of 80 the ground reaches 40 units from the origin
    // each way, so points 20 units out lie well inside it; a smaller groundSize needs closer
    // destinations.
    std::vector<Vec3> destinations{{20, 0, 0}, {-20, 0, 0}, {0, 0, 20}};
    float agentSpeed = 8.0f;
    int fearMarkers = 3;
    // Goes into the level model, not into a template, so the code under test reads it through
    // GameData.
    bool stayingNeutrals = false;
};

class TownTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The cache is static, so a mesh baked by an earlier test could otherwise be found again
        // here. TearDown clears it once more after the scene is gone.
        engine::NavMesh::ClearCache();
        Spawn("Ticker")->AddComponent<BusTicker>();
    }
    void TearDown() override {
        // Actors leave the buses as a restart makes them.
        Brakvale::EventSystem::Instance().MainEvents().Unsubscribe.Raise();
        // Comes after Unsubscribe, so that actors leave the buses while the data and the scene
        // they belong to still exist.
        Brakvale::GameData::Instance().ReinitAll();
        EngineTest::TearDown();
        engine::NavMesh::ClearCache();
    }

    // Builds the templates and the level; call once per test before creating townspeople.
    void BuildTown(const TownLayout& layout = {}) {
        auto p = std::make_shared<Brakvale::PrefabsSO>();
        p->neutralPrefab = MakeNeutralTemplate(layout);
        // Two bodies, Body0 and Body1, so that a test can ask Place for different ones.
        for (int i = 0; i < 2; ++i) p->neutralModelPrefabs.push_back(MakeBody(i));
        p->levelPrefabs.push_back(MakeLevelTemplate(layout));
        levels.levelModels.resize(1);
        levels.levelModels[0].stayingNeutrals = layout.stayingNeutrals;
        auto& data = Brakvale::GameData::Instance();
        // The reset has to precede the setters, since it would otherwise discard what they store.
        data.ReinitAll();
        data.SetPrefabs(p);
        // GameData receives a pointer into the vector. The resize above must come first, and a
        // test must not grow levelModels afterwards, because that could move the element.
        data.SetCurLevelModel(&levels.levelModels[0]);
        data.SetCurLevel(std::make_shared<Brakvale::Level>());
        // Baking comes last because the walkable ground enters the scene with the level. A failed
        // assertion leaves BuildTown but not the calling test, which runs on with the failure
        // recorded.
        ASSERT_TRUE(engine::NavMesh::BuildFromScene());
    }

    // A townsperson put on the ground at `at` with its agent on, as the population does.
    std::shared_ptr<Neutral> Place(Vec3 at, std::int32_t body = 0) {
        auto n = Neutral::Create(body);
        n->View()->transform().SetPosition(at);
        // The template leaves the agent off, so it is switched on after the move and starts at
        // `at`, not wherever Create put the townsperson.
        n->View()->agent->SetEnabled(true);
        return n;
    }

    // A solid box tagged `tag`, standing at `at`.
    engine::GameObject* PlaceCollider(Vec3 at, const std::string& tag = "Enemy") {
        auto go = engine::GameObject::Create(tag + "Body");
        go->tag = tag;
        go->transform().SetPosition(at);
        go->AddComponent<engine::BoxCollider>();
        // Tag, position and collider are complete before the object joins the scene, so no frame
        // sees it untagged or at the origin.
        return engine::SceneManager::Instance().AddRoot(go);
    }

    // Runs until the townsperson is more than a unit away from where it is now (true), or
    // `seconds` have passed (false). A pause lasts at most 5 s.
    static bool MovesAwayWithin(const Neutral& n, double seconds) {
        // The distance is a straight line from the position at the call, so pacing about within
        // one unit does not count. The limit is game time: with zero seconds no frame runs and the
        // result is false. The townsperson must keep its view throughout.
        const Vec3 from = n.View()->transform().position();
        const double end = engine::Time::Now() + seconds;
        while (engine::Time::Now() < end) {
            Frames(1);
            if (engine::Distance(n.View()->transform().position(), from) > 1.0f) return true;
        }
        return false;
    }

    static engine::Animator& Anim(const Neutral& n) { return *n.View()->model->anim; }
    static engine::NavMeshAgent& Agent(const Neutral& n) { return *n.View()->agent; }
    static void GameStarted() {
        Brakvale::EventSystem::Instance().MainEvents().GameStarted.Raise();
    }
    static const Brakvale::GameData::NeutralList& AllNeutrals() {
        return *Brakvale::GameData::Instance().AllNeutrals();
    }
    // Checks both registers: the list must hold this very object, and the view container must hold
    // its view.
    static bool Registered(const std::shared_ptr<Neutral>& n) {
        auto& views = *Brakvale::GameData::Instance().NeutralViews();
        bool inList = false;
        for (auto& x : AllNeutrals()) inList = inList || x == n;
        return inList && views.count(n->View()) == 1;
    }
    static int ActiveFearMarkers(const Neutral& n) {
        int k = 0;
        // Counts a marker's own switch, so the result does not depend on whether the townsperson
        // above it is active.
        for (auto& m : n.View()->fearEmojis) k += m->activeSelf() ? 1 : 0;
        return k;
    }

    // A member, not a local of BuildTown, because GameData keeps pointing at its first level model
    // while the test runs.
    Brakvale::LevelsSettings levels;

  private:
    static engine::Prefab<Brakvale::NeutralView> MakeNeutralTemplate(const TownLayout& layout) {
        auto root = engine::GameObject::Create("Neutral");
        root->tag = "Neutral";
        auto* view = root->AddComponent<Brakvale::NeutralView>();
        auto* agent = root->AddComponent<engine::NavMeshAgent>();
        agent->speed = layout.agentSpeed;
        agent->acceleration = 0;
        agent->stoppingDistance = 0.5f;
        agent->SetEnabled(false);
        root->AddComponent<engine::CapsuleCollider>();
        view->agent = engine::HandleTo(agent);

        // The trigger sits on a child object, apart from the solid capsule on the root, so its
        // contacts reach the CollisionCatcher beside it. With radius 5, a box placed 4 units away
        // touches it.
        auto big = engine::GameObject::Create("BigTrigger");
        auto* sphere = big->AddComponent<engine::SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 5.0f;
        view->bigTrigger = engine::HandleTo(big->AddComponent<Brakvale::CollisionCatcher>());
        big->transform().SetParent(&root->transform());

        for (int i = 0; i < layout.fearMarkers; ++i) {
            auto marker = engine::GameObject::Create("Fear" + std::to_string(i));
            // Markers start switched off, so ActiveFearMarkers gives 0 until the code under test
            // shows some.
            marker->SetActive(false);
            marker->transform().SetParent(&root->transform());
            view->fearEmojis.push_back(marker);
        }
        return engine::Prefab<Brakvale::NeutralView>::FromObject(root, "Neutral");
    }

    static engine::Prefab<Brakvale::NeutralModel> MakeBody(int i) {
        auto root = engine::GameObject::Create("Body" + std::to_string(i));
        auto* model = root->AddComponent<Brakvale::NeutralModel>();
        model->anim = engine::HandleTo(root->AddComponent<engine::Animator>());
        return engine::Prefab<Brakvale::NeutralModel>::FromObject(root, root->name);
    }

    static engine::Prefab<Brakvale::LevelView> MakeLevelTemplate(const TownLayout& layout) {
        auto root = engine::GameObject::Create("Town");
        auto* view = root->AddComponent<Brakvale::LevelView>();
        auto ground = engine::GameObject::Create("Ground");
        auto* source = ground->AddComponent<engine::NavMeshSource>();
        source->size = {layout.groundSize, 0, layout.groundSize};
        ground->transform().SetParent(&root->transform());
        for (std::size_t i = 0; i < layout.destinations.size(); ++i) {
            auto point = engine::GameObject::Create("Destination" + std::to_string(i));
            point->transform().SetParent(&root->transform());
            // Sets the world position after parenting, so the layout's coordinates hold whatever
            // the root's own position is.
            point->transform().SetPosition(layout.destinations[i]);
            view->destinations.push_back(engine::HandleTo(&point->transform()));
        }
        return engine::Prefab<Brakvale::LevelView>::FromObject(root, "Town");
    }
};

}  // namespace towntest
