#include "game/core/GameBoot.h"

#include "game/core/EventSystem.h"
#include "game/core/GameComponents.h"

namespace Brakvale {

engine::EngineConfig GameEngineConfig(const std::string& dataDir) {
    engine::EngineConfig config;
    config.dataDir = dataDir;
    config.registerComponents.push_back(&RegisterGameComponents);
    // The same farewell a restart gives: the actors of this boot detach from every event.
    config.tearDown.push_back([] { EventSystem::Instance().MainEvents().Unsubscribe.Raise(); });
    return config;
}

}  // namespace Brakvale
