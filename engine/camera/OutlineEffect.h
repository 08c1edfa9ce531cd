#pragma once
// An outline drawn by the renderer around chosen objects; several may sit on the main camera
// (in component order). outlineThickness is in dilation steps (pixels) of the outline mask.

#include <cstdint>

#include "engine/scene/Component.h"

namespace engine {

class OutlineEffect final : public ComponentOf<OutlineEffect> {
  public:
    static constexpr const char* kTypeName = "OutlineEffect";

    std::int32_t outlineThickness = 1;
    Color color{1.0f, 0.8f, 0.0f, 1.0f};

    void Reflect(Fields& f) override {
        f.Field("outlineThickness", outlineThickness);
        f.Field("color", color);
    }
};

}  // namespace engine
