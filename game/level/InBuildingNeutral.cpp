/*
 * Ties the animator handle and the sprite name to template keys.
 */
#include "game/level/InBuildingNeutral.h"

namespace Brakvale {

void InBuildingNeutral::Reflect(engine::Fields& f) {
    f.Ref("anim", anim);
    f.Field("avatar", avatar);
}

}  // namespace Brakvale
