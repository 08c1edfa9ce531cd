#pragma once
// The root of the game's interface: the three screens and the manager's own restart and
// skip buttons.

#include "engine/scene/Component.h"
#include "engine/ui/Widgets.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/WinScreen.h"

namespace Brakvale {

class UIManager : public engine::ComponentOf<UIManager> {
  public:
    static constexpr const char* kTypeName = "UIManager";

    // Back to the first level.
    engine::Handle<engine::Button> restartButton;
    // Skips to the next level.
    engine::Handle<engine::Button> nextLevelButton;
    engine::Handle<WinScreen> _winScreen;
    engine::Handle<MainScreen> _mainScreen;
    engine::Handle<LoseScreen> _loseScreen;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
