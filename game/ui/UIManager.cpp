#include "game/ui/UIManager.h"

namespace Brakvale {

void UIManager::Reflect(engine::Fields& f) {
    f.Ref("restartButton", restartButton);
    f.Ref("nextLevelButton", nextLevelButton);
    f.Ref("_winScreen", _winScreen);
    f.Ref("_mainScreen", _mainScreen);
    f.Ref("_loseScreen", _loseScreen);
}

}  // namespace Brakvale
