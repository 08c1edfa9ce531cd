#pragma once
// Physics layers by name (0 is "Default"); a name gets the next free number on first use,
// until the list is fixed (the data folder's layers.json does so): from then on an unknown
// name has no layer.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace engine {

class Layers {
  public:
    static constexpr int kMax = 32;
    // -1 when all 32 layers are taken, or the list is fixed and lacks `name`.
    static int NameToLayer(const std::string& name);
    // Layer i is names[i]; names[0] is "Default". At most kMax names.
    static void Fix(const std::vector<std::string>& names);
    static bool IsFixed();
    static std::vector<std::string> Names();
    // The name of a layer, or "" when unnamed.
    static std::string LayerToName(int layer);
    static std::uint32_t GetMask(std::initializer_list<const char*> names);
};

using LayerMask = std::uint32_t;
constexpr LayerMask kAllLayers = 0xffffffffu;

}  // namespace engine
