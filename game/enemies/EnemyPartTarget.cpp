/*
 * Binds a breakable part's template members to text keys; the part type's names follow the
 * enumerator order, and enemyView is left out.
 */
#include "game/enemies/EnemyPartTarget.h"

namespace Brakvale {

void EnemyPartTarget::Reflect(engine::Fields& f) {
    f.Enum("partType", partType, {"head", "hand", "leg"});
    f.ObjectRef("brokenPart", brokenPart);
    f.Ref("body", body);
    f.Ref("col", col);
    f.ObjectRef("hitEffect", hitEffect);
}

}  // namespace Brakvale
