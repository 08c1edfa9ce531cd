/*
 * Provides the call that makes CollisionCatcher known to the registry.
 */
#include "game/core/CollisionCatcher.h"

#include "engine/assets/ComponentRegistry.h"

namespace Brakvale {

void RegisterCollisionCatcher() {
    engine::ComponentRegistry::Register<CollisionCatcher>();
}

}  // namespace Brakvale
