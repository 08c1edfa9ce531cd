/*
 * Holds plain data, filled through Reflect and read wherever an actor is spawned. Two lists are
 * looked up by position, the level templates by the current level's prefabId and the enemy bodies
 * by the numeric value of EnemyType, so reordering either one changes what gets built.
 */
#pragma once
// The template asset: every template the game instantiates (data/prefabs.json).

#include <vector>

#include "engine/scene/Prefab.h"
#include "game/enemies/EnemyModel.h"
#include "game/enemies/EnemyView.h"
#include "game/hero/Bullet.h"
#include "game/hero/HeroView.h"
#include "game/level/LevelView.h"
#include "game/neutrals/NeutralModel.h"
#include "game/neutrals/NeutralView.h"
#include "game/ui/NeutralAvatar.h"

namespace Brakvale {

struct PrefabsSO {
    engine::Prefab<HeroView> heroPrefab;
    std::vector<engine::Prefab<LevelView>> levelPrefabs;
    engine::Prefab<NeutralView> neutralPrefab;
    std::vector<engine::Prefab<NeutralModel>> neutralModelPrefabs;
    engine::Prefab<EnemyView> enemyViewPrefab;
    std::vector<engine::Prefab<EnemyModel>> enemyModelPrefabs;
    engine::Prefab<Bullet> bulletPrefab;
    engine::Prefab<engine::GameObjectRoot> bulletHitEffectPrefab;
    engine::Prefab<NeutralAvatar> neutralAvatarPrefab;

    void Reflect(engine::Fields& f);
};

}  // namespace Brakvale
