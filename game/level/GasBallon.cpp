#include "game/level/GasBallon.h"

namespace Brakvale {

void GasBallon::Reflect(engine::Fields& f) {
    f.ObjectRef("explosionEffect", explosionEffect);
}

void GasBallon::Blow(Vec3) {}

}  // namespace Brakvale
