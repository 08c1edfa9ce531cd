/*
 * Passes its own flag and mask by reference to the shared Blast, which writes both.
 */
#include "game/level/Dynamite.h"

#include "game/level/ExplosiveBlast.h"

namespace Brakvale {

void Dynamite::Reflect(engine::Fields& f) {
    f.ObjectRef("explosionFx", explosionFx);
}

void Dynamite::Blow(Vec3 blowPoint) {
    Blast({*this, explosionFx, enemiesMask, exploed}, blowPoint);
}

}  // namespace Brakvale
