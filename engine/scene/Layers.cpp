/*
 * Keeps one process-wide list in which a name's position is its layer number, so looking up an
 * unknown name can extend the list.
 */
#include "engine/scene/Layers.h"

#include <vector>

namespace engine {
namespace {
struct LayerTable {
    std::vector<std::string> names{"Default"};
    bool fixed = false;
};
LayerTable& Table() {
    static LayerTable t;
    return t;
}
}  // namespace

// Numbers handed out earlier are not remapped, so call this before the first lookup.
void Layers::Fix(const std::vector<std::string>& names) {
    Table().names = names;
    Table().fixed = true;
}
bool Layers::IsFixed() {
    return Table().fixed;
}
std::vector<std::string> Layers::Names() {
    return Table().names;
}

int Layers::NameToLayer(const std::string& name) {
    auto& n = Table().names;
    for (std::size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return static_cast<int>(i);
    if (Table().fixed || n.size() >= kMax) return -1;
    n.push_back(name);
    return static_cast<int>(n.size() - 1);
}

std::string Layers::LayerToName(int layer) {
    auto& n = Table().names;
    if (layer < 0 || static_cast<std::size_t>(layer) >= n.size()) return "";
    return n[static_cast<std::size_t>(layer)];
}

// Unknown names take a free layer if NameToLayer grants one, else are skipped: with only Default
// listed, Default and Enemy give bits 0 and 1, mask 3.
std::uint32_t Layers::GetMask(std::initializer_list<const char*> names) {
    std::uint32_t m = 0;
    for (auto* name : names) {
        int l = NameToLayer(name);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

}  // namespace engine
