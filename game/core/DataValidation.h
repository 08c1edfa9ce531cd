#pragma once
// Checks, before anything is spawned, every requirement the game puts on its designer data:
// the level list, the template asset, the templates' references and the game scene. The first
// violation throws engine::DataError naming the file, the field (a JSON path) and the reason.
// Without these checks a bad file would surface mid-game as an out-of-range read.

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"

namespace Brakvale {

// `roots` are the game scene's objects as loaded from `sceneFile`, not yet awake. Values that
// are possible but absurd (a million enemies in a step) are logged as warnings naming the value
// and the limit.
void ValidateGameData(const std::vector<std::shared_ptr<engine::GameObject>>& roots,
                      const std::string& sceneFile);
// The rules any scene keeps (layers, tags, sizes), for the scenes other than the game's.
void ValidateSceneObjects(const std::vector<std::shared_ptr<engine::GameObject>>& roots,
                          const std::string& sceneFile);

}  // namespace Brakvale
