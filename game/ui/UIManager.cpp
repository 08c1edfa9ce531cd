/*
 * Switches the interface from play to result on the two show events and handles the restart and
 * skip buttons. Listeners and subscriptions last from OnEnable to OnDisable. Both show handlers
 * start hiding the play screen and then fade their result screen in without waiting, so the two
 * fades overlap.
 */
#include "game/ui/UIManager.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UITweens.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/ui/LevelAdvance.h"

namespace Brakvale {

void UIManager::Reflect(engine::Fields& f) {
    f.Ref("restartButton", restartButton);
    f.Ref("nextLevelButton", nextLevelButton);
    f.Ref("_winScreen", _winScreen);
    f.Ref("_mainScreen", _mainScreen);
    f.Ref("_loseScreen", _loseScreen);
}

void UIManager::OnEnable() {
    if (auto* b = restartButton.Get()) b->onClick.AddListener(this, [this] { RestartClicked(); });
    if (auto* b = nextLevelButton.Get())
        b->onClick.AddListener(this, [this] { NextLevelClicked(); });
    auto& ui = EventSystem::Instance().UiEvents();
    ui.ShowWinScreen.Subscribe(this, &UIManager::ShowWinScreen);
    ui.ShowLoseScreen.Subscribe(this, &UIManager::ShowLoseScreen);
}

void UIManager::OnDisable() {
    if (auto* b = restartButton.Get()) b->onClick.RemoveListener(static_cast<const void*>(this));
    if (auto* b = nextLevelButton.Get()) b->onClick.RemoveListener(static_cast<const void*>(this));
    auto& ui = EventSystem::Instance().UiEvents();
    ui.ShowWinScreen.Unsubscribe(this, &UIManager::ShowWinScreen);
    ui.ShowLoseScreen.Unsubscribe(this, &UIManager::ShowLoseScreen);
}

void UIManager::RestartClicked() {
    // Clears the stored level index along with everything else. The index in GameData is not
    // touched here, so the return to the first level relies on start-up reading the store.
    engine::Prefs::DeleteAll();
    EventSystem::Instance().MainEvents().RestartGame.Raise();
}

void UIManager::NextLevelClicked() {
    AdvanceLevel();
}

void UIManager::HideMainScreen() {
    MainScreen* main = _mainScreen.Get();
    if (!main) return;
    engine::CanvasGroup* group = main->canvasGroup.Get();
    // With no canvas group to fade, the screen is switched off at once.
    if (!group) {
        main->gameObject().SetActive(false);
        return;
    }
    // The play screen stays active until the fade ends, so it still handles events meanwhile. The
    // callback looks the handle up again because the screen may be gone by then.
    engine::FadeTo(*group, 0.0f, kFadeSeconds).OnComplete([screen = _mainScreen] {
        if (MainScreen* s = screen.Get()) s->gameObject().SetActive(false);
    });
}

void UIManager::ShowWinScreen() {
    HideMainScreen();
    if (WinScreen* win = _winScreen.Get()) {
        win->Init();
        win->FadeIn();
    }
}

void UIManager::ShowLoseScreen() {
    // Both ways to lose arrive here through ShowLoseScreen, so the failure is reported here and
    // not in MainScreen.
    EventSystem::Instance().AnalyticsEvents().LevelFailed.Raise(GameData::Instance().LevelIndex());
    HideMainScreen();
    if (LoseScreen* lose = _loseScreen.Get()) {
        lose->Init();
        lose->FadeIn();
    }
}

}  // namespace Brakvale
