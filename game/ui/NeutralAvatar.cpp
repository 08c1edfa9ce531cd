/*
 * Binds the tile's image, whose sprite MainScreen sets for each portrait.
 */
#include "game/ui/NeutralAvatar.h"

namespace Brakvale {

void NeutralAvatar::Reflect(engine::Fields& f) {
    f.Ref("neutralImage", neutralImage);
}

}  // namespace Brakvale
