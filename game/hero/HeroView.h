#pragma once
// Scene component of the game; its fields and behaviour grow with the subsystem.

#include "engine/scene/Component.h"

namespace Brakvale {

class HeroView : public engine::ComponentOf<HeroView> {
  public:
    static constexpr const char* kTypeName = "HeroView";
};

}  // namespace Brakvale
