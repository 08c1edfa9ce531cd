#pragma once
// The wave sequencer of the game scene. On GameStarted it plays the current level
// description's steps in order: each step waits its delay, spawns its enemies at random enemy
// spawn points, then either hands over to the next step at once (`time`) or holds until no
// enemy is alive anywhere (`afterKill`). Running past the last step wins the level: "WIN" is
// logged and Win raised.
//
// Two guards keep a level from being held or judged twice:
// - an `afterKill` step whose spawn leaves no enemy alive (count 0, or every one already
//   dead) is released at once, as if its last enemy had just died;
// - after Lose the remaining steps still spawn, but the level is never won (the first outcome
//   of an attempt holds).
//
// Nothing of it is set in the scene: the level description and the step state are taken at
// the start of play.

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/time/Routine.h"
#include "game/core/LevelsSettings.h"

namespace Brakvale {

class LevelsStepController : public engine::ComponentOf<LevelsStepController> {
  public:
    static constexpr const char* kTypeName = "LevelsStepController";

    const LevelModel* curLevelModel = nullptr;
    std::int32_t curStepIndex = 0;
    bool waitForAllKilled = false;
    // Set by Lose; from then on the sequence can no longer win.
    bool levelLost = false;
    // Steps whose enemies have appeared so far (run reports read it).
    std::int32_t wavesSpawned = 0;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void StartLogic();
    engine::Routine ExecuteStep(std::int32_t step);
    void SpawnEnemies(const LevelStep& curStep);
    void EnemyKilled();
    void KilledAllEnemies();
    void LevelLost();
    void Win();
    bool NoEnemyAlive() const;
};

}  // namespace Brakvale
