#pragma once
// Scene component of the game; its fields and behaviour grow with the subsystem.

#include "engine/scene/Component.h"

namespace Brakvale {

class LevelView : public engine::ComponentOf<LevelView> {
  public:
    static constexpr const char* kTypeName = "LevelView";
};

}  // namespace Brakvale
