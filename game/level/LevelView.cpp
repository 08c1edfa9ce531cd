/*
 * Binds the level's points, houses and balloons to template names; all but
 * `grabbedNeutralsDestPos` are lists, filled in template order.
 */
#include "game/level/LevelView.h"

namespace Brakvale {

void LevelView::Reflect(engine::Fields& f) {
    f.RefList("spawnPoints", spawnPoints);
    f.RefList("destinations", destinations);
    f.RefList("enemiesSpawnPoints", enemiesSpawnPoints);
    f.Ref("grabbedNeutralsDestPos", grabbedNeutralsDestPos);
    f.RefList("allBuildings", allBuildings);
    f.RefList("gasBalloons", gasBalloons);
}

}  // namespace Brakvale
