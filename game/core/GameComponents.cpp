#include "game/core/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/core/GameManager.h"
#include "game/core/PrefabsSO.h"
#include "game/enemies/EnemyPartTarget.h"

namespace Brakvale {

void RegisterGameComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<GameManager>();
    ComponentRegistry::Register<HeroView>();
    ComponentRegistry::Register<Bullet>();
    ComponentRegistry::Register<LevelView>();
    ComponentRegistry::Register<NeutralView>();
    ComponentRegistry::Register<NeutralModel>();
    ComponentRegistry::Register<EnemyView>();
    ComponentRegistry::Register<EnemyModel>();
    ComponentRegistry::Register<EnemyPartTarget>();
    ComponentRegistry::Register<NeutralAvatar>();
}

}  // namespace Brakvale
