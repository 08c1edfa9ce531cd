/*
 * Hands the shared Blast its effect, with references to its once-only flag and its mask.
 */
#include "game/level/GasBallon.h"

#include "game/level/ExplosiveBlast.h"

namespace Brakvale {

void GasBallon::Reflect(engine::Fields& f) {
    f.ObjectRef("explosionEffect", explosionEffect);
}

void GasBallon::Blow(Vec3 hitPoint) {
    Blast({*this, explosionEffect, enemiesMask, exploed}, hitPoint);
}

}  // namespace Brakvale
