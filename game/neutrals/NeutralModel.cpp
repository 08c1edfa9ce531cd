/*
 * Binds the animation controller and the portrait's sprite name to named data fields.
 */
#include "game/neutrals/NeutralModel.h"

namespace Brakvale {

void NeutralModel::Reflect(engine::Fields& f) {
    f.Ref("anim", anim);
    f.Field("avatar", avatar);
}

}  // namespace Brakvale
