/*
 * Gives enemy tests a booted engine with a running level, helpers that place actors and raise
 * hits, and a recorder of the resulting events. Setup goes from engine to prefabs, game data,
 * level and navigation mesh, since later steps use what earlier ones stored. The helpers are
 * static and find their objects through the global GameData and EventSystem, so free functions in
 * the tests can call them too, but only between SetUp and TearDown. Hits take effect inside the
 * Raise call, while movement and timed effects need frames.
 */
#pragma once
// A small purpose-built level for enemy and explosive tests: a flat 60 × 60 ground with its
// navigation mesh, two wander destinations, a drop point and one house of four windows; the
// shipped enemy and townsperson templates; two outline effects on a camera. Enemies,
// townspeople and balloons are placed by hand. OnUpdate is raised once per frame, as the game
// manager does.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/camera/OutlineEffect.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Scene.h"
#include "game/core/EventSystem.h"
#include "game/core/GameBoot.h"
#include "game/core/GameData.h"
#include "game/core/LevelsSettings.h"
#include "game/core/PrefabsSO.h"
#include "game/enemies/Enemy.h"
#include "game/level/GasBallon.h"
#include "game/level/Level.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralView.h"
#include "support/EngineFixture.h"

namespace enemytest {

using namespace Brakvale;
using engine::Vec3;

// Raises OnUpdate every frame, like the game manager.
class Ticker final : public engine::ComponentOf<Ticker> {
  public:
    static constexpr const char* kTypeName = "Ticker";

  protected:
    // One Ticker per scene is what keeps this to one raise per frame; a second would make every
    // subscriber run twice.
    void Update() override { EventSystem::Instance().MainEvents().OnUpdate.Raise(); }
};

// Records, in order, the events that tell the rest of the game what enemies did.
class EventTape {
  public:
    // The buses identify a subscription by object and method, so the four pairs here must match
    // those in the destructor exactly.
    EventTape() {
        auto& ev = EventSystem::Instance();
        ev.EnemyEvents().EnemyKilled.Subscribe(this, &EventTape::Killed);
        ev.UiEvents().StartBossTimer.Subscribe(this, &EventTape::BossTimerStarted);
        ev.UiEvents().StopBossTimer.Subscribe(this, &EventTape::BossTimerStopped);
        ev.NeutralEvents().NeutralKilled.Subscribe(this, &EventTape::NeutralDied);
    }
    // Without this, the buses would call into a destroyed tape at the next event.
    ~EventTape() {
        auto& ev = EventSystem::Instance();
        ev.EnemyEvents().EnemyKilled.Unsubscribe(this, &EventTape::Killed);
        ev.UiEvents().StartBossTimer.Unsubscribe(this, &EventTape::BossTimerStarted);
        ev.UiEvents().StopBossTimer.Unsubscribe(this, &EventTape::BossTimerStopped);
        ev.NeutralEvents().NeutralKilled.Unsubscribe(this, &EventTape::NeutralDied);
    }
    // Subscriptions belong to this object's address, so a copy would record nothing.
    EventTape(const EventTape&) = delete;
    EventTape& operator=(const EventTape&) = delete;

    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& e : events)
            if (e == name) ++n;
        return n;
    }

    std::vector<std::string> events;
    // For each NeutralKilled: was the townsperson still registered when it was raised?
    std::vector<bool> neutralListedAtKill;

  private:
    void Killed() { events.push_back("EnemyKilled"); }
    void BossTimerStarted() { events.push_back("StartBossTimer"); }
    void BossTimerStopped() { events.push_back("StopBossTimer"); }
    // One entry goes into each list per call, so the nth flag belongs to the nth NeutralKilled on
    // the tape.
    void NeutralDied(std::shared_ptr<Neutral> n) {
        events.push_back("NeutralKilled");
        const auto& all = *GameData::Instance().AllNeutrals();
        neutralListedAtKill.push_back(std::find(all.begin(), all.end(), n) != all.end());
    }
};

// Paths in the components must name objects among the children. The house stands at (-20, 0, 20)
// and its 4 x 4 obstacle covers z from 18 to 22; the attack position, 4 units along z, comes out
// at z = 24 and stays on walkable ground. The ground's collider is 1 thick and centered at -0.5,
// which puts its top at y = 0.
inline constexpr const char* kLevelJson = R"({
  "name": "TestLevel",
  "components": [{
    "type": "LevelView",
    "destinations": ["Destinations/D0", "Destinations/D1"],
    "grabbedNeutralsDestPos": "DropPoint",
    "allBuildings": ["House"]
  }],
  "children": [
    {"name": "Ground", "components": [
      {"type": "NavMeshSource", "kind": "ground", "size": [60, 0, 60]},
      {"type": "BoxCollider", "size": [60, 1, 60], "center": [0, -0.5, 0]}]},
    {"name": "Destinations", "children": [
      {"name": "D0", "transform": {"position": [-20, 0, -20]}},
      {"name": "D1", "transform": {"position": [20, 0, -20]}}]},
    {"name": "DropPoint", "transform": {"position": [0, 0, 25]}},
    {"name": "House", "transform": {"position": [-20, 0, 20]},
     "components": [
       {"type": "Building",
        "fireEffects": ["./W/F0", "./W/F1", "./W/F2", "./W/F3"],
        "windows": ["./W/W0", "./W/W1", "./W/W2", "./W/W3"],
        "attackPosition": "./Attack", "humanShowingIndex": -1},
       {"type": "NavMeshSource", "kind": "obstacle", "size": [4, 4, 4], "center": [0, 2, 0]}],
     "children": [
       {"name": "Attack", "transform": {"position": [0, 0, 4]}},
       {"name": "W", "children": [
         {"name": "W0"}, {"name": "W1"}, {"name": "W2"}, {"name": "W3"},
         {"name": "F0", "active": false}, {"name": "F1", "active": false},
         {"name": "F2", "active": false}, {"name": "F3", "active": false}]}]}
  ]
})";

inline constexpr const char* kBalloonJson = R"({
  "name": "Balloon", "tag": "GasBallon", "layer": "Enemy",
  "components": [{"type": "GasBallon", "explosionEffect": "./Explosion"},
                 {"type": "SphereCollider", "radius": 0.5}],
  "children": [{"name": "Explosion", "active": false}]
})";

class EnemyTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Engine::Boot(GameEngineConfig(BRAKVALE_SOURCE_DATA_DIR));

        engine::AssetRef<PrefabsSO> shipped;
        shipped.Load("prefabs.json");
        // The level list is replaced in a copy, so the loaded asset keeps its own.
        auto prefabs = std::make_shared<PrefabsSO>(*shipped);
        prefabs->levelPrefabs = {engine::Prefab<LevelView>::FromObject(
            engine::Assets::ParseTemplate(kLevelJson, "test level"), "test level")};
        // Sized before the address of its first element is handed to GameData. Resizing it later
        // could move the element and leave that pointer dangling.
        levels.levelModels.resize(1);

        GameData& data = GameData::Instance();
        data.ReinitAll();
        data.SetPrefabs(prefabs);
        data.SetCurLevelModel(&levels.levelModels[0]);

        engine::GameObject* cam = Spawn("Camera");
        GameData::OutlinerArray outliners;
        for (int i = 0; i < 2; ++i) {
            auto* o = cam->AddComponent<engine::OutlineEffect>();
            o->outlineThickness = 2;
            outliners.push_back(engine::HandleTo(o));
        }
        data.SetOutliners(outliners);

        // The constructor takes no arguments, so the prefabs and the level model have to be in
        // GameData by now.
        data.SetCurLevel(std::make_shared<Level>());
        // The mesh is built from objects in the scene, so the level must exist first. If this
        // fails, SetUp returns here and the tape stays null, which TearDown can handle.
        ASSERT_TRUE(engine::NavMesh::BuildFromScene());
        Spawn("Ticker")->AddComponent<Ticker>();
        // Created last, so that nothing raised during setup gets onto the tape.
        tape = std::make_unique<EventTape>();
    }
    void TearDown() override {
        // The tape leaves the buses first, while they and the engine are still up, and so records
        // nothing of the teardown.
        tape.reset();
        // What a restart does: every actor lets go of the buses.
        EventSystem::Instance().MainEvents().Unsubscribe.Raise();
        EngineTest::TearDown();
    }

  public:
    using EngineTest::Frames;
    using EngineTest::RunFor;

    static LevelView& TheLevel() { return *GameData::Instance().CurLevel()->View(); }
    // `at` throws if the level has no building, instead of reading past the end.
    static Building& House() { return *TheLevel().allBuildings.at(0); }

    // Built, placed, agent on and started, as the level sequencer does it. The stick is taken
    // away unless asked for, so that a death blows nothing by chance.
    static std::shared_ptr<Enemy> PlaceEnemy(EnemyType type, Vec3 at, bool start = true,
                                             bool dynamite = false) {
        auto e = Enemy::Create(type);
        // The handle may be empty, so the model is asked for its stick before it is switched on or
        // off.
        if (Dynamite* d = e->View()->model->dynamite.Get()) d->gameObject().SetActive(dynamite);
        // The position is set before the agent is enabled and the logic started, because both
        // begin from where the enemy stands: a fire enemy picks its house inside StartLogic.
        e->View()->transform().SetPosition(at);
        e->View()->agent->SetEnabled(true);
        if (start) e->StartLogic();
        return e;
    }
    // The same order as for an enemy, but without a separate start call.
    static std::shared_ptr<Neutral> PlaceNeutral(Vec3 at) {
        auto n = Neutral::Create(0);
        n->View()->transform().SetPosition(at);
        n->View()->agent->SetEnabled(true);
        return n;
    }
    static GasBallon* PlaceBalloon(Vec3 at) {
        // Parsed at the first call and kept for the rest of the process; each balloon is a new
        // instance of it.
        static auto tmpl = engine::Assets::ParseTemplate(kBalloonJson, "test balloon");
        engine::GameObject* go = engine::Instantiate(*tmpl);
        go->transform().SetPosition(at);
        // Lets physics queries find the collider at its new place without waiting for a frame.
        engine::Physics::SyncTransforms();
        return go->GetComponent<GasBallon>();
    }
    static void ShootTorso(const std::shared_ptr<Enemy>& e) {
        EventSystem::Instance().EnemyEvents().HitEnemyTors.Raise(e->View());
    }
    // Returns the first part of that type, or null if the model has none.
    static EnemyPartTarget* Part(const std::shared_ptr<Enemy>& e, EnemyPartType type) {
        for (const auto& p : e->View()->model->parts)
            if (p->partType == type) return p.Get();
        return nullptr;
    }
    static void ShootPart(const std::shared_ptr<Enemy>& e, EnemyPartType type) {
        EnemyPartTarget* part = Part(e, type);
        // A missing part ends this helper alone, so the test goes on without the hit.
        ASSERT_NE(part, nullptr);
        // The hit point lies 0.2 in front of the part's center, on the side of negative z.
        Vec3 at = part->transform().position() + Vec3{0, 0, -0.2f};
        EventSystem::Instance().EnemyEvents().HitEnemyPart.Raise(e->View(), engine::HandleTo(part),
                                                                 at);
    }
    // Compares the shared pointers themselves, so the caller's own reference may keep an enemy
    // alive long after it has left the list.
    static bool Registered(const std::shared_ptr<Enemy>& e) {
        const auto& all = *GameData::Instance().AllEnemies();
        return std::find(all.begin(), all.end(), e) != all.end();
    }
    static bool Registered(const std::shared_ptr<Neutral>& n) {
        const auto& all = *GameData::Instance().AllNeutrals();
        return std::find(all.begin(), all.end(), n) != all.end();
    }
    static std::string AnimState(const std::shared_ptr<Enemy>& e) {
        return e->View()->model->anim->currentStateName();
    }
    static bool TriggerSet(const std::shared_ptr<Enemy>& e, const std::string& name) {
        return e->View()->model->anim->IsTriggerSet(name);
    }

  protected:
    // Owns the level model that GameData points to, so it has to live as long as the test.
    LevelsSettings levels;
    std::unique_ptr<EventTape> tape;
};

}  // namespace enemytest
