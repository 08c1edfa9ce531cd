#pragma once
// The rules every object of the designer data keeps, in any scene or template: layers and tags
// as data/README states them (whatever the sight and blasts may hit lies on "Enemy", tagged and
// with its component, and nothing else does; townspeople on "Neutral"; contact and fear volumes
// untagged on the default layer; loose pieces and ragdolls on "Debris"; bullets on "Bullet"),
// and no negative sizes or speeds. The first violation throws engine::DataError.

#include <string>

#include "game/core/DataPaths.h"

namespace Brakvale {

void CheckObjectTree(const engine::GameObject& root, const std::string& file,
                     const SceneRoots* sceneRoots);

}  // namespace Brakvale
