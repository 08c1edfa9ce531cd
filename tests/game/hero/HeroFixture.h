#pragma once
// A hero on an empty stage: the shipped hero, bullet and hit-effect templates, small pools, a
// scripted pointer and a stand-in for the game manager's per-frame OnUpdate. Targets are
// boxes on the layer "Enemy" placed on the sight line.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "game/core/ActorIds.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/core/PrefabsSO.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyView.h"
#include "game/hero/Hero.h"
#include "game/level/Dynamite.h"
#include "game/level/IExplosive.h"
#include "support/GameFixture.h"
#include "support/TraceCollector.h"
#include "support/VecAsserts.h"

namespace testsupport {

// One input frame per engine frame; once the script runs out the pointer stays as it was.
class PointerScript final : public engine::InputSource {
  public:
    engine::InputFrame Poll(double) override {
        if (frames_.empty()) {
            engine::InputFrame f;
            f.pointerHeld = last_.pointerHeld;
            f.x = last_.x;
            f.y = last_.y;
            last_ = f;
            return f;
        }
        last_ = frames_.front();
        frames_.pop_front();
        return last_;
    }
    void Press(float x, float y) { Add(true, false, true, x, y); }
    void Move(float x, float y) { Add(false, false, true, x, y); }
    void Release() { Add(false, true, false, Last().x, Last().y); }
    void Tap(float x, float y) { Add(true, true, false, x, y); }
    // Idle frames (nothing pressed).
    void Idle(int n) {
        for (int i = 0; i < n; ++i) Add(false, false, false, Last().x, Last().y);
    }
    bool Done() const { return frames_.empty(); }

  private:
    const engine::InputFrame& Last() const { return frames_.empty() ? last_ : frames_.back(); }
    void Add(bool down, bool up, bool held, float x, float y) {
        engine::InputFrame f;
        f.pointerDown = down;
        f.pointerUp = up;
        f.pointerHeld = held;
        f.x = x;
        f.y = y;
        frames_.push_back(f);
    }
    std::deque<engine::InputFrame> frames_;
    engine::InputFrame last_;
};

// An explosive that only notes where it was set off.
class BlowRecorder : public engine::ComponentOf<BlowRecorder>, public Brakvale::IExplosive {
  public:
    static constexpr const char* kTypeName = "BlowRecorder";
    std::vector<engine::Vec3> blows;
    void Blow(engine::Vec3 at) override { blows.push_back(at); }
};

// Raises OnUpdate every frame, as the game manager does.
class UpdateRaiser : public engine::ComponentOf<UpdateRaiser> {
  public:
    static constexpr const char* kTypeName = "UpdateRaiser";
    void Update() override { Brakvale::EventSystem::Instance().MainEvents().OnUpdate.Raise(); }
};

class HeroTest : public GameTest {
  protected:
    static constexpr int kBullets = 3;
    static constexpr int kEffects = 2;
    static constexpr int kScreenW = 1280;
    static constexpr int kScreenH = 720;

    void SetUp() override {
        GameTest::SetUp();
        prefabs.Load("prefabs.json");
        auto& data = Brakvale::GameData::Instance();
        data.ReinitAll();
        data.SetPrefabs(prefabs.Ptr());
        engine::Input::SetScreenSize(kScreenW, kScreenH);
        pointer = std::make_shared<PointerScript>();
        engine::Input::SetSource(pointer);
        Spawn("GameManager")->AddComponent<UpdateRaiser>();
        hero = Brakvale::Hero::Create();
        view = hero->View();
    }
    void TearDown() override {
        Brakvale::EventSystem::Instance().MainEvents().Unsubscribe.Raise();
        hero.reset();
        GameTest::TearDown();
    }

    // What the level population does with the pools.
    void FillPools(int bullets = kBullets, int effects = kEffects) {
        auto& data = Brakvale::GameData::Instance();
        for (int i = 0; i < bullets; ++i) {
            auto* b = engine::Instantiate(prefabs->bulletPrefab);
            b->gameObject().SetActive(false);
            data.Bullets()->push_back(engine::HandleTo(b));
        }
        for (int i = 0; i < effects; ++i) {
            auto* e = engine::Instantiate(*prefabs->bulletHitEffectPrefab.root());
            e->SetActive(false);
            data.BulletHitEffects()->push_back(e->MakeHandle());
        }
    }
    void Start() { Brakvale::EventSystem::Instance().MainEvents().GameStarted.Raise(); }

    // The sight line as it is now.
    engine::Vec3 SightOrigin() const { return view->aimCross->position(); }
    engine::Vec3 SightDirection() const {
        return (view->aimGlass->position() - view->aimCross->position()).Normalized();
    }
    // A box of `size` centred `distance` units down the sight line, facing the sight, with
    // what its tag calls for: an enemy body (EnemyView), a head (EnemyPartTarget of an enemy
    // standing elsewhere), dynamite carried by such an enemy, or a balloon. The enemies get
    // their trace ids in the order they are made here.
    engine::GameObject* Target(const std::string& tag, float distance, float size = 2.0f) {
        auto* go = Spawn(tag + "Target");
        go->tag = tag;
        go->layer = engine::Layers::NameToLayer("Enemy");
        go->transform().SetPosition(SightOrigin() + SightDirection() * distance);
        go->transform().SetRotation(view->curWeapon->transform().rotation());
        go->AddComponent<engine::BoxCollider>()->size = {size, size, size};
        if (tag == "Enemy") {
            auto* enemy = go->AddComponent<Brakvale::EnemyView>();
            Brakvale::ActorIds::AddEnemy(enemy);
        } else if (tag == "EnemyPart") {
            auto* part = go->AddComponent<Brakvale::EnemyPartTarget>();
            part->partType = Brakvale::EnemyPartType::head;
            part->enemyView = engine::HandleTo(Carrier());
        } else if (tag == "Dynamite") {
            go->AddComponent<BlowRecorder>();  // the stick's IExplosive
            go->AddComponent<Brakvale::Dynamite>()->enemyView = engine::HandleTo(Carrier());
        } else if (tag == "GasBallon") {
            go->AddComponent<BlowRecorder>();
        }
        return go;
    }
    // An enemy off the sight line that owns a part or a stick.
    Brakvale::EnemyView* Carrier() {
        auto* enemy = Spawn("Carrier")->AddComponent<Brakvale::EnemyView>();
        Brakvale::ActorIds::AddEnemy(enemy);
        return enemy;
    }
    engine::Vec3 WeaponEuler() const { return view->curWeapon->transform().eulerAngles(); }

    // Holds the pointer still at the screen centre for `frames` frames (after the press).
    void HoldFor(int frames) {
        pointer->Press(640, 360);
        for (int i = 1; i < frames; ++i) pointer->Move(640, 360);
        Frames(frames);
    }

    engine::AssetRef<Brakvale::PrefabsSO> prefabs;
    std::shared_ptr<PointerScript> pointer;
    std::shared_ptr<Brakvale::Hero> hero;
    Brakvale::HeroView* view = nullptr;
};

}  // namespace testsupport
