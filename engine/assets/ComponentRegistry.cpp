/*
 * Maps type names to factory functions in one process-wide table, so that data can ask for a
 * component by name and get whatever the factory registered last under it makes.
 */
#include "engine/assets/ComponentRegistry.h"

#include <map>

namespace engine {
namespace {
// Built on first use, so it is ready even for a registration during static initialization.
std::map<std::string, ComponentRegistry::Factory>& Table() {
    static std::map<std::string, ComponentRegistry::Factory> t;
    return t;
}
}  // namespace

void ComponentRegistry::Register(const std::string& name, Factory factory) {
    Table()[name] = std::move(factory);
}

std::shared_ptr<Component> ComponentRegistry::Create(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(const std::string& name) {
    return Table().contains(name);
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Table()) out.push_back(k);
    return out;
}

}  // namespace engine
