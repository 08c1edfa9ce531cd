#include "game/ui/LoseScreen.h"

namespace Brakvale {

void LoseScreen::Reflect(engine::Fields& f) {
    f.Ref("canvasGroup", canvasGroup);
    f.Ref("tryAgainButton", tryAgainButton);
}

}  // namespace Brakvale
