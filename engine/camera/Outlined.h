#pragma once
// Marks an object and everything under it for one of the main camera's outline effects:
// `effect` is the index of that OutlineEffect among the main camera's, in component order.
// An index the camera does not have draws no outline.

#include <cstdint>

#include "engine/scene/Component.h"

namespace engine {

class Outlined final : public ComponentOf<Outlined> {
  public:
    static constexpr const char* kTypeName = "Outlined";

    std::int32_t effect = 0;

    void Reflect(Fields& f) override { f.Field("effect", effect); }
};

}  // namespace engine
