/*
 * Three nested plain structs, each with a Reflect method that binds its members to named entries,
 * describe the levels.
 */
#pragma once
// The level list asset: the level descriptions with their waves (data/levels.json).

#include <cstdint>
#include <vector>

#include "engine/scene/Fields.h"
#include "game/enemies/EnemyType.h"

namespace Brakvale {

enum class StepType { time = 0, afterKill = 1 };

struct LevelStep {
    std::int32_t id = 0;
    StepType stepType = StepType::time;
    float delay = 0;
    EnemyType enemyType = EnemyType::normal;
    std::int32_t enemiesCount = 0;

    void Reflect(engine::Fields& f);
};

struct LevelModel {
    std::int32_t levelIndex = 0;
    std::int32_t prefabId = 0;
    // When true, SpawnNeutrals gives each townsperson its own destination; when false, it uses
    // spawn points that may repeat.
    bool stayingNeutrals = false;
    std::vector<LevelStep> steps;

    void Reflect(engine::Fields& f);
};

struct LevelsSettings {
    std::vector<LevelModel> levelModels;

    void Reflect(engine::Fields& f);
};

}  // namespace Brakvale
