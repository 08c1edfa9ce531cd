/*
 * Ties each key of the template asset to the member that holds it, single templates through
 * Template and lists through TemplateList; levelPrefabs is the one key also passed to Require.
 */
#include "game/core/PrefabsSO.h"

namespace Brakvale {

void PrefabsSO::Reflect(engine::Fields& f) {
    f.Require({"levelPrefabs"});
    f.Template("heroPrefab", heroPrefab);
    f.TemplateList("levelPrefabs", levelPrefabs);
    f.Template("neutralPrefab", neutralPrefab);
    f.TemplateList("neutralModelPrefabs", neutralModelPrefabs);
    f.Template("enemyViewPrefab", enemyViewPrefab);
    f.TemplateList("enemyModelPrefabs", enemyModelPrefabs);
    f.Template("bulletPrefab", bulletPrefab);
    f.Template("bulletHitEffectPrefab", bulletHitEffectPrefab);
    f.Template("neutralAvatarPrefab", neutralAvatarPrefab);
}

}  // namespace Brakvale
