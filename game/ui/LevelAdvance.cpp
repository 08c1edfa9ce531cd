/*
 * Moves the level index on in the registry and the preferences, then raises the restart.
 */
#include "game/ui/LevelAdvance.h"

#include "engine/prefs/Prefs.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"

namespace Brakvale {

void AdvanceLevel() {
    auto& data = GameData::Instance();
    data.SetLevelIndex(NextLevelIndex(data.LevelIndex()));
    // Written before the raise, so a handler that restarts at once finds the new index.
    engine::Prefs::SetInt(GameManager::kLevelIndexKey, data.LevelIndex());
    EventSystem::Instance().MainEvents().RestartGame.Raise();
}

}  // namespace Brakvale
