/*
 * Binds each member of an enemy body to a text key through the engine's field visitor, with
 * separate calls for single references, lists and whole objects.
 */
#include "game/enemies/EnemyModel.h"

namespace Brakvale {

void EnemyModel::Reflect(engine::Fields& f) {
    f.Ref("anim", anim);
    f.RefList("parts", parts);
    f.Ref("bossHand", bossHand);
    f.Ref("healthBarBar", healthBarBar);
    f.RefList("renderersToGray", renderersToGray);
    f.Ref("dynamite", dynamite);
    f.Ref("ragDoll", ragDoll);
    f.ObjectRef("model", model);
    f.RefList("ragDollRenderersToGray", ragDollRenderersToGray);
    f.RefList("partsRenderersToGray", partsRenderersToGray);
}

}  // namespace Brakvale
