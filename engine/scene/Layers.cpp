#include "engine/scene/Layers.h"

#include <vector>

namespace engine {
namespace {
std::vector<std::string>& Names() {
    static std::vector<std::string> names{"Default"};
    return names;
}
}  // namespace

int Layers::NameToLayer(const std::string& name) {
    auto& n = Names();
    for (std::size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return static_cast<int>(i);
    if (n.size() >= kMax) return -1;
    n.push_back(name);
    return static_cast<int>(n.size() - 1);
}

std::string Layers::LayerToName(int layer) {
    auto& n = Names();
    if (layer < 0 || static_cast<std::size_t>(layer) >= n.size()) return "";
    return n[static_cast<std::size_t>(layer)];
}

std::uint32_t Layers::GetMask(std::initializer_list<const char*> names) {
    std::uint32_t m = 0;
    for (auto* name : names) {
        int l = NameToLayer(name);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

}  // namespace engine
