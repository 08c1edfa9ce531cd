/*
 * Maps the fields of the level list onto named entries, from the list through its levels down to
 * their steps.
 */
#include "game/core/LevelsSettings.h"

namespace Brakvale {

void LevelStep::Reflect(engine::Fields& f) {
    // The id is not in this list and has a default of 0.
    f.Require({"stepType", "delay", "enemyType", "enemiesCount"});
    f.Field("id", id);
    // The names stand in the order of the enum's values, time as 0 and afterKill as 1.
    f.Enum("stepType", stepType, {"time", "afterKill"});
    f.Field("delay", delay);
    f.Enum("enemyType", enemyType, {"normal", "withClub", "fire", "boss"});
    f.Field("enemiesCount", enemiesCount);
}

void LevelModel::Reflect(engine::Fields& f) {
    f.Require({"prefabId", "steps"});
    f.Field("levelIndex", levelIndex);
    f.Field("prefabId", prefabId);
    f.Field("stayingNeutrals", stayingNeutrals);
    f.RecordList("steps", steps);
}

void LevelsSettings::Reflect(engine::Fields& f) {
    f.Require({"levelModels"});
    f.RecordList("levelModels", levelModels);
}

}  // namespace Brakvale
