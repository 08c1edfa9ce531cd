/*
 * Lists the game's component types in one place and registers them with the engine, grouped by
 * area of the game. GameEngineConfig puts RegisterGameComponents into the engine's
 * registerComponents list, so the engine calls it rather than game code. The function keeps no
 * state of its own; its whole effect is on the component registry. The app and the test fixtures
 * share that configuration and therefore get the same set.
 */
#include "game/core/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/analytics/AnalyticsManager.h"
#include "game/core/CollisionCatcher.h"
#include "game/core/GameManager.h"
#include "game/enemies/EnemyModel.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyRagDoll.h"
#include "game/enemies/EnemyView.h"
#include "game/hero/Bullet.h"
#include "game/hero/HeroView.h"
#include "game/hero/Weapon.h"
#include "game/level/Building.h"
#include "game/level/Dynamite.h"
#include "game/level/GasBallon.h"
#include "game/level/InBuildingNeutral.h"
#include "game/level/LevelCompleteActions.h"
#include "game/level/LevelView.h"
#include "game/level/LevelsStepController.h"
#include "game/neutrals/NeutralModel.h"
#include "game/neutrals/NeutralView.h"
#include "game/tools/PhotoSceneManager.h"
#include "game/ui/LookAtCamera.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/NeutralAvatar.h"
#include "game/ui/UIManager.h"
#include "game/ui/WinScreen.h"

namespace Brakvale {

// A new component type needs its header included above and a line here, since nothing in this
// function discovers types by itself. Without that line, scene and template files cannot refer to
// the type by name.
void RegisterGameComponents() {
    using engine::ComponentRegistry;
    // Core
    ComponentRegistry::Register<GameManager>();
    // Registered through its own function instead of the Register template used for the other
    // entries.
    RegisterCollisionCatcher();
    // Hero
    ComponentRegistry::Register<HeroView>();
    ComponentRegistry::Register<Weapon>();
    ComponentRegistry::Register<Bullet>();
    // Enemies
    ComponentRegistry::Register<EnemyView>();
    ComponentRegistry::Register<EnemyModel>();
    ComponentRegistry::Register<EnemyPartTarget>();
    ComponentRegistry::Register<EnemyRagDoll>();
    // Townspeople
    ComponentRegistry::Register<NeutralView>();
    ComponentRegistry::Register<NeutralModel>();
    // Level
    ComponentRegistry::Register<LevelView>();
    ComponentRegistry::Register<LevelsStepController>();
    ComponentRegistry::Register<Building>();
    ComponentRegistry::Register<InBuildingNeutral>();
    ComponentRegistry::Register<GasBallon>();
    ComponentRegistry::Register<Dynamite>();
    ComponentRegistry::Register<LevelCompleteActions>();
    // Interface
    ComponentRegistry::Register<UIManager>();
    ComponentRegistry::Register<MainScreen>();
    ComponentRegistry::Register<WinScreen>();
    ComponentRegistry::Register<LoseScreen>();
    ComponentRegistry::Register<NeutralAvatar>();
    ComponentRegistry::Register<LookAtCamera>();
    // Analytics and tools
    ComponentRegistry::Register<AnalyticsManager>();
    ComponentRegistry::Register<PhotoSceneManager>();
}

}  // namespace Brakvale
