#pragma once
// How the game boots the engine: the app and the test fixtures both use this, so they run the
// same set of component types over the same data folder.

#include <string>

#include "engine/runtime/Engine.h"

namespace Brakvale {

engine::EngineConfig GameEngineConfig(const std::string& dataDir);

}  // namespace Brakvale
