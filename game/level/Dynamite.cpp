#include "game/level/Dynamite.h"

namespace Brakvale {

void Dynamite::Reflect(engine::Fields& f) {
    f.ObjectRef("explosionFx", explosionFx);
}

void Dynamite::Blow(Vec3) {}

}  // namespace Brakvale
