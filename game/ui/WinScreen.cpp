#include "game/ui/WinScreen.h"

namespace Brakvale {

void WinScreen::Reflect(engine::Fields& f) {
    f.Ref("canvasGroup", canvasGroup);
    f.Ref("continueButton", continueButton);
}

}  // namespace Brakvale
