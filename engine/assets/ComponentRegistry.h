#pragma once
// Component types by the names data files use. Each type is registered once at start-up
// (engine types by the engine's boot, game types by the game).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class ComponentRegistry {
  public:
    using Factory = std::function<std::shared_ptr<Component>()>;

    template <class T>
    static void Register() {
        Register(T::kTypeName, [] { return std::make_shared<T>(); });
    }
    static void Register(const std::string& name, Factory factory);
    // Null when the name is unknown.
    static std::shared_ptr<Component> Create(const std::string& name);
    static bool Has(const std::string& name);
    static std::vector<std::string> Names();
};

}  // namespace engine
