/*
 * Drives the waves as a chain of short routines: ExecuteStep waits and spawns, and the end of each
 * step starts the routine for the next index. SpawnEnemies moves on by itself after a `time` step,
 * while an `afterKill` step is released by KilledAllEnemies. `curStepIndex` is the shared
 * position, and an index past the list leads to Win. With the steps `time`, `afterKill`, the index
 * goes 0, 1 at once, then 2 when the enemies of both waves are dead.
 */
#include "game/level/LevelsStepController.h"

#include <memory>

#include "engine/log/Log.h"
#include "engine/random/Random.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/core/PlayObserver.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyView.h"
#include "game/level/Level.h"

namespace Brakvale {

void LevelsStepController::OnEnable() {
    auto& e = EventSystem::Instance();
    e.MainEvents().GameStarted.Subscribe(this, &LevelsStepController::StartLogic);
    e.PlayerEvents().KilledAllEnemies.Subscribe(this, &LevelsStepController::KilledAllEnemies);
    e.EnemyEvents().EnemyKilled.Subscribe(this, &LevelsStepController::EnemyKilled);
    e.MainEvents().Lose.Subscribe(this, &LevelsStepController::LevelLost);
}

void LevelsStepController::OnDisable() {
    auto& e = EventSystem::Instance();
    e.MainEvents().GameStarted.Unsubscribe(this, &LevelsStepController::StartLogic);
    e.PlayerEvents().KilledAllEnemies.Unsubscribe(this, &LevelsStepController::KilledAllEnemies);
    e.EnemyEvents().EnemyKilled.Unsubscribe(this, &LevelsStepController::EnemyKilled);
    e.MainEvents().Lose.Unsubscribe(this, &LevelsStepController::LevelLost);
}

// Resets all step state before the first routine starts, since the handlers below read it as soon
// as an enemy dies.
void LevelsStepController::StartLogic() {
    curLevelModel = GameData::Instance().CurLevelModel();
    curStepIndex = 0;
    waitForAllKilled = false;
    levelLost = false;
    wavesSpawned = 0;
    StartRoutine(ExecuteStep(0));
}

engine::Routine LevelsStepController::ExecuteStep(std::int32_t step) {
    const auto& steps = curLevelModel->steps;
    if (step >= 0 && static_cast<std::size_t>(step) < steps.size()) {
        // This reference is used after the wait, so the level description must stay unchanged
        // while a step is pending.
        const LevelStep& s = steps[static_cast<std::size_t>(step)];
        co_await engine::WaitForSeconds(s.delay);
        SpawnEnemies(s);
        co_return;
    }
    Win();
}

void LevelsStepController::SpawnEnemies(const LevelStep& curStep) {
    LevelView* levelView = GameData::Instance().CurLevel()->View();
    const auto& points = levelView->enemiesSpawnPoints;
    for (std::int32_t i = 0; i < curStep.enemiesCount; ++i) {
        auto enemy = Enemy::Create(curStep.enemyType);
        // Drawn anew for every enemy, so several may share a point. A step with enemies needs at
        // least one spawn point, as at() throws on an empty list.
        int k = engine::Random::Range(0, static_cast<int>(points.size()));
        EnemyView* view = enemy->View().Get();
        view->transform().SetPosition(points.at(static_cast<std::size_t>(k))->position());
        // Only once placed, or the agent would snap onto the mesh where the template stands.
        view->agent->SetEnabled(true);
        enemy->StartLogic();
        PlayReports::EnemySpawned(view, curStep.enemyType, k);
    }
    ++wavesSpawned;
    if (curStep.stepType == StepType::afterKill) {
        // Set only once the whole wave is out, so a death during the loop above cannot release the
        // step early.
        waitForAllKilled = true;
        // Nothing alive means no death is coming to release the step: release it now.
        if (NoEnemyAlive()) KilledAllEnemies();
    } else {
        ++curStepIndex;
        StartRoutine(ExecuteStep(curStepIndex));
    }
}

void LevelsStepController::EnemyKilled() {
    // Relies on the dead enemy having left AllEnemies before EnemyKilled is raised; otherwise the
    // last death would still count one alive.
    if (waitForAllKilled && NoEnemyAlive()) KilledAllEnemies();
}

void LevelsStepController::KilledAllEnemies() {
    if (!curLevelModel) return;  // before the level started: nothing to release
    waitForAllKilled = false;
    const auto& steps = curLevelModel->steps;
    if (static_cast<std::size_t>(curStepIndex) < steps.size()) {
        // A `time` step has already arranged its own successor, so advancing here as well would
        // skip a step.
        if (steps[static_cast<std::size_t>(curStepIndex)].stepType == StepType::afterKill) {
            ++curStepIndex;
            StartRoutine(ExecuteStep(curStepIndex));
        }
        return;
    }
    Win();
}

void LevelsStepController::LevelLost() {
    levelLost = true;
}

void LevelsStepController::Win() {
    // A lost attempt stays lost: the waves go on, the celebration never comes.
    if (levelLost) return;
    engine::Log::Info("WIN");
    EventSystem::Instance().MainEvents().Win.Raise();
}

bool LevelsStepController::NoEnemyAlive() const {
    const auto& all = GameData::Instance().AllEnemies();
    // A list not yet created counts as nobody alive.
    return !all || all->empty();
}

}  // namespace Brakvale
