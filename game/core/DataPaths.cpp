/*
 * Finds an object's path by climbing to its root and adding one children index per level on the
 * way back. A component's path is its object's path plus its place in the component list.
 */
#include "game/core/DataPaths.h"

#include "engine/scene/Transform.h"

namespace Brakvale {

std::string ObjectPath(const engine::GameObject& g, const SceneRoots* sceneRoots) {
    const engine::Transform* parent = g.transform().parent();
    if (!parent) {
        if (sceneRoots) {
            for (std::size_t i = 0; i < sceneRoots->size(); ++i)
                if ((*sceneRoots)[i].get() == &g) return "$.objects[" + std::to_string(i) + "]";
        }
        // Reached for a template's root, and for a scene root that is not in the given list.
        return "$";
    }
    const auto& siblings = parent->Children();
    std::size_t index = 0;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == &g) index = i;
    return ObjectPath(parent->gameObject(), sceneRoots) + ".children[" + std::to_string(index) +
           "]";
}

std::string ComponentPath(const engine::Component& c, const SceneRoots* sceneRoots) {
    const auto& comps = c.gameObject().Components();
    std::size_t index = 0;
    // Hence the shift by one: the component at place 2 in memory is components[1] in the file.
    for (std::size_t i = 1; i < comps.size(); ++i)  // the Transform is not listed in files
        if (comps[i].get() == &c) index = i - 1;
    return ObjectPath(c.gameObject(), sceneRoots) + ".components[" + std::to_string(index) + "]";
}

}  // namespace Brakvale
