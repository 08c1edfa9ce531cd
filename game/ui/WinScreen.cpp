#include "game/ui/WinScreen.h"

#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/ui/LevelAdvance.h"

namespace Brakvale {

void WinScreen::Reflect(engine::Fields& f) {
    f.Ref("canvasGroup", canvasGroup);
    f.Ref("continueButton", continueButton);
}

void WinScreen::ContinueClicked() {
    // The level just won, before the index moves on.
    EventSystem::Instance().AnalyticsEvents().LevelComplete.Raise(
        GameData::Instance().LevelIndex());
    AdvanceLevel();
}

}  // namespace Brakvale
