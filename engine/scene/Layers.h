#pragma once
// Physics layers by name (0 is "Default"); a name gets the next free number on first use.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace engine {

class Layers {
  public:
    static constexpr int kMax = 32;
    // -1 when all 32 layers are taken.
    static int NameToLayer(const std::string& name);
    // The name of a layer, or "" when unnamed.
    static std::string LayerToName(int layer);
    static std::uint32_t GetMask(std::initializer_list<const char*> names);
};

using LayerMask = std::uint32_t;
constexpr LayerMask kAllLayers = 0xffffffffu;

}  // namespace engine
