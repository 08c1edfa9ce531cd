#include "game/ui/MainScreen.h"

namespace Brakvale {

void MainScreen::Reflect(engine::Fields& f) {
    f.Ref("canvasGroup", canvasGroup);
    f.Ref("hintLbl", hintLbl);
    f.Ref("timerLbl", timerLbl);
    f.Ref("deathAvatarsPanel", deathAvatarsPanel);
    f.Ref("neutralsCountLbl", neutralsCountLbl);
}

}  // namespace Brakvale
