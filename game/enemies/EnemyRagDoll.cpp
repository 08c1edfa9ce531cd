/*
 * Binds the ragdoll's main body and its full body list to text keys.
 */
#include "game/enemies/EnemyRagDoll.h"

namespace Brakvale {

void EnemyRagDoll::Reflect(engine::Fields& f) {
    f.Ref("body", body);
    f.RefList("allBodies", allBodies);
}

}  // namespace Brakvale
