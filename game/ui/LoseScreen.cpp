/*
 * Binds the lose screen's fields and turns a press of its button into a retry report followed by a
 * restart.
 */
#include "game/ui/LoseScreen.h"

#include "game/core/EventSystem.h"
#include "game/core/GameData.h"

namespace Brakvale {

void LoseScreen::Reflect(engine::Fields& f) {
    f.Ref("canvasGroup", canvasGroup);
    f.Ref("tryAgainButton", tryAgainButton);
}

void LoseScreen::TryAgainClicked() {
    auto& events = EventSystem::Instance();
    // Raised before RestartGame, so the report does not depend on what the restart tears down.
    events.AnalyticsEvents().LevelRetry.Raise(GameData::Instance().LevelIndex());
    events.MainEvents().RestartGame.Raise();
}

}  // namespace Brakvale
