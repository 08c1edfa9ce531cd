#pragma once
// Looks at one reflected field of a component or record by name, without knowing its C++
// type: whether a reference is set, how many entries a list has. Used by data validation.

#include <optional>
#include <string>

#include "engine/scene/Component.h"

namespace engine {

struct FieldState {
    bool isReference = false;  // object, component or template reference (or a list of them)
    bool isList = false;
    bool isSet = false;           // single reference: points at something
    std::size_t count = 0;        // list: number of entries
    std::size_t nullEntries = 0;  // list: entries that point at nothing
};

// Nothing when the component has no field of that name.
std::optional<FieldState> ProbeField(Component& c, const std::string& name);

}  // namespace engine
