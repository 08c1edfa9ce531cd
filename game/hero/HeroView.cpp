/*
 * Binds each handle of the hero template to the field name under which the template stores it.
 */
#include "game/hero/HeroView.h"

namespace Brakvale {

void HeroView::Reflect(engine::Fields& f) {
    f.Ref("idleCam", idleCam);
    f.Ref("fireCam", fireCam);
    f.Ref("firePos", firePos);
    f.Ref("curWeapon", curWeapon);
    f.Ref("aimCross", aimCross);
    f.Ref("aimGlass", aimGlass);
    f.ObjectRefList("objectToTurnOff", objectToTurnOff);
    f.Ref("rendToFade", rendToFade);
}

}  // namespace Brakvale
