#pragma once
// The wave sequencer of the game scene. Nothing of it is set in the scene: the level
// description and the step state are taken at the start of play.

#include <cstdint>

#include "engine/scene/Component.h"
#include "game/core/LevelsSettings.h"

namespace Brakvale {

class LevelsStepController : public engine::ComponentOf<LevelsStepController> {
  public:
    static constexpr const char* kTypeName = "LevelsStepController";

    const LevelModel* curLevelModel = nullptr;
    std::int32_t curStepIndex = 0;
    bool waitForAllKilled = false;
};

}  // namespace Brakvale
