#pragma once
// The root of the game's interface: it holds the play screen and the two result screens, and
// switches from the play screen to a result screen when the level ends (the play screen fades
// out while the result screen fades in, 0.3 s each). It also owns two buttons of its own:
// restart (erase the whole store: back to the first level) and skip (on to the next level, with
// no analytics). Every way out of a level is a restart of the scene.

#include "engine/scene/Component.h"
#include "engine/ui/Widgets.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/WinScreen.h"

namespace Brakvale {

class UIManager : public engine::ComponentOf<UIManager> {
  public:
    static constexpr const char* kTypeName = "UIManager";
    static constexpr float kFadeSeconds = 0.3f;

    // Back to the first level.
    engine::Handle<engine::Button> restartButton;
    // Skips to the next level.
    engine::Handle<engine::Button> nextLevelButton;
    engine::Handle<WinScreen> _winScreen;
    engine::Handle<MainScreen> _mainScreen;
    engine::Handle<LoseScreen> _loseScreen;

    void Reflect(engine::Fields& f) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void RestartClicked();
    void NextLevelClicked();
    void ShowWinScreen();
    void ShowLoseScreen();
    void HideMainScreen();
};

}  // namespace Brakvale
