#pragma once
// Boots every level attempt and drives the game's frame: on the scene's first frame it
// initialises the services, resets the registry, reads the level index from the store,
// populates the level and announces the start; every frame it raises OnUpdate and checks the
// debug keys (A: restart, D: screenshot). A restart reloads the active scene.

#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "game/core/LevelsSettings.h"
#include "game/core/PrefabsSO.h"

namespace Brakvale {

class GameManager : public engine::ComponentOf<GameManager> {
  public:
    static constexpr const char* kTypeName = "GameManager";
    static constexpr const char* kLevelIndexKey = "LevelIndex";
    static constexpr int kTweenCapacity = 2000;
    static constexpr int kSequenceCapacity = 200;
    static constexpr int kNeutralsCount = 8;
    static constexpr int kBulletsCount = 100;
    static constexpr int kBulletHitEffectsCount = 50;

    engine::AssetRef<PrefabsSO> prefabs;
    engine::AssetRef<LevelsSettings> _levelsSettings;
    engine::Handle<engine::Transform> bulletsParent;
    engine::Handle<engine::Transform> bulletHitEffectsParent;

    void Reflect(engine::Fields& f) override;

  protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

  private:
    void InitGame();
    void LoadData();
    // Step 6 of InitGame: the level population (GameManagerPopulation.cpp).
    void PopulateLevel();
    void SpawnLevel();
    void SpawnHero();
    void SpawnNeutrals(int num);
    void SpawnBullets(int num);
    void SpawnBulletHitEffects(int num);
    void RestartGame();
};

}  // namespace Brakvale
