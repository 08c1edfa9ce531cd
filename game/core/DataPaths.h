#pragma once
// Where a loaded object or component came from, as a JSON path of its file
// (`$.objects[2].children[0].components[1]`), for data errors raised after loading.

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace Brakvale {

using SceneRoots = std::vector<std::shared_ptr<engine::GameObject>>;

// `sceneRoots`: the roots of the scene file the object was read from; null for a template.
std::string ObjectPath(const engine::GameObject& g, const SceneRoots* sceneRoots);
std::string ComponentPath(const engine::Component& c, const SceneRoots* sceneRoots);

}  // namespace Brakvale
