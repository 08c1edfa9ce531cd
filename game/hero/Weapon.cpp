/*
 * Exposes the four placement vectors under their template names; nothing here applies them to the
 * weapon.
 */
#include "game/hero/Weapon.h"

namespace Brakvale {

void Weapon::Reflect(engine::Fields& f) {
    f.Field("idlePosition", idlePosition);
    f.Field("firePosition", firePosition);
    f.Field("idleRotation", idleRotation);
    f.Field("fireRotation", fireRotation);
}

}  // namespace Brakvale
