#include "game/core/GameBoot.h"

#include "game/core/GameComponents.h"

namespace Brakvale {

engine::EngineConfig GameEngineConfig(const std::string& dataDir) {
    engine::EngineConfig config;
    config.dataDir = dataDir;
    config.registerComponents.push_back(&RegisterGameComponents);
    return config;
}

}  // namespace Brakvale
