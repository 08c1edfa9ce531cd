// The level population of GameManager: the world of one level attempt, built on the scene's
// first frame before any start event — the level, the hero, eight townspeople and the two
// pools. Everything it creates is registered in GameData.

#include <memory>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/OutlineEffect.h"
#include "engine/random/Random.h"
#include "engine/scene/Scene.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SpawnFactory.h"
#include "game/hero/Hero.h"
#include "game/level/Level.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralModel.h"
#include "game/neutrals/NeutralView.h"

namespace Brakvale {

// Needs the level index from LoadData and the fresh collections from ReinitAll, so it runs after
// both.
void GameManager::PopulateLevel() {
    auto& data = GameData::Instance();
    const auto& models = _levelsSettings->levelModels;
    // The stored pointer refers to an element inside the asset's own vector, so that list must not
    // be resized or released while the attempt runs.
    data.SetCurLevelModel(&models.at(static_cast<std::size_t>(data.LevelIndex())));

    GameData::OutlinerArray outliners;
    // Without a main camera the registry gets an empty array, which differs from the unset
    // optional that a reset leaves.
    if (engine::Camera* cam = engine::Camera::main()) {
        for (auto* effect : cam->gameObject().GetComponents<engine::OutlineEffect>())
            outliners.push_back(engine::HandleTo(effect));
    }
    data.SetOutliners(std::move(outliners));

    // The level comes first because SpawnNeutrals takes its positions from the current level's
    // view.
    SpawnLevel();
    SpawnHero();
    SpawnNeutrals(kNeutralsCount);
    SpawnBullets(kBulletsCount);
    SpawnBulletHitEffects(kBulletHitEffectsCount);
}

void GameManager::SpawnLevel() {
    GameData::Instance().SetCurLevel(std::make_shared<Level>());
}

void GameManager::SpawnHero() {
    GameData::Instance().SetCurHero(Hero::Create());
}

void GameManager::SpawnNeutrals(int num) {
    auto& data = GameData::Instance();
    LevelView* level = data.CurLevel()->View();
    const bool standing = data.CurLevelModel()->stayingNeutrals;
    // The free stands; each standing townsperson takes one for good.
    std::vector<engine::Handle<engine::Transform>> stands = level->destinations;
    // The loop counter doubles as the townsperson's id, so ids run from 0 to num - 1, here 0 to 7.
    for (int id = 0; id < num; ++id) {
        auto neutral = Neutral::Create(id);
        NeutralView* view = neutral->View();
        if (standing) {
            // The bound is the size of the shrinking list: with ten stands it is 10 for the first
            // townsperson and 3 for the eighth. A level with standing townspeople therefore needs
            // at least as many destinations as townspeople.
            int k = engine::Random::Range(0, static_cast<int>(stands.size()));
            auto stand = stands.at(static_cast<std::size_t>(k));
            view->transform().SetPosition(stand->position());
            // Read back after the move, so the start position is the stand and not the place where
            // the object was created.
            neutral->startPosition = view->transform().position();
            neutral->state = NeutralBehaviorState::stayAllLevel;
            view->model->anim->SetTrigger("Stay");
            float yaw = static_cast<float>(engine::Random::Range(0, 360));
            view->transform().SetEulerAngles({0, yaw, 0});
            // Erasing closes the gap, so the indexes left stay contiguous for the next draw and no
            // two townspeople share a stand. The handle was copied out above, and only this local
            // list shrinks, not the level's own.
            stands.erase(stands.begin() + k);
        } else {
            // Nothing is removed here, so several townspeople may start at the same point and
            // fewer points than townspeople are enough.
            const auto& points = level->spawnPoints;
            int k = engine::Random::Range(0, static_cast<int>(points.size()));
            view->transform().SetPosition(points.at(static_cast<std::size_t>(k))->position());
        }
        // Placed first: the agent snaps onto the mesh where it stands when switched on.
        view->agent->SetEnabled(true);
    }
}

void GameManager::SpawnBullets(int num) {
    // Valid because ReinitAll has created the queue; it is null before that.
    auto& pool = *GameData::Instance().Bullets();
    for (int i = 0; i < num; ++i) {
        Bullet* bullet = SpawnFactory::GetView<Bullet>();
        bullet->transform().SetParent(bulletsParent.Get(), true);
        // Pooled bullets wait switched off until something takes them from the queue.
        bullet->gameObject().SetActive(false);
        pool.push_back(engine::HandleTo(bullet));
    }
}

void GameManager::SpawnBulletHitEffects(int num) {
    auto& data = GameData::Instance();
    auto& pool = *data.BulletHitEffects();
    // Comes from the registry, not from this component's own field, hence the need for SetPrefabs
    // earlier in InitGame.
    const auto& prefab = data.Prefabs()->bulletHitEffectPrefab;
    for (int i = 0; i < num; ++i) {
        engine::GameObject* effect = engine::Instantiate(*prefab.root());
        effect->transform().SetParent(bulletHitEffectsParent.Get(), true);
        effect->SetActive(false);
        pool.push_back(engine::Handle<engine::GameObject>(effect->shared_from_this()));
    }
}

}  // namespace Brakvale
