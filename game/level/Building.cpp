#include "game/level/Building.h"

namespace Brakvale {

void Building::Reflect(engine::Fields& f) {
    f.ObjectRefList("fireEffects", fireEffects);
    f.ObjectRefList("windows", windows);
    f.Ref("attackPosition", attackPosition);
    f.Field("humanShowingIndex", humanShowingIndex);
    f.Ref("curNeutral", curNeutral);
}

}  // namespace Brakvale
