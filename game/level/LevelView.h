#pragma once
// The root of a level template: where townspeople start and wander, where enemies appear,
// the drop point for grabbed townspeople, the houses and the gas balloons.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "game/level/Building.h"
#include "game/level/GasBallon.h"

namespace Brakvale {

class LevelView : public engine::ComponentOf<LevelView> {
  public:
    static constexpr const char* kTypeName = "LevelView";

    std::vector<engine::Handle<engine::Transform>> spawnPoints;
    // Levels with standing townspeople need one per townsperson (eight).
    std::vector<engine::Handle<engine::Transform>> destinations;
    std::vector<engine::Handle<engine::Transform>> enemiesSpawnPoints;
    engine::Handle<engine::Transform> grabbedNeutralsDestPos;
    std::vector<engine::Handle<Building>> allBuildings;
    std::vector<engine::Handle<GasBallon>> gasBalloons;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
