#pragma once
// Scene component of the game; its fields and behaviour grow with the subsystem.

#include "engine/scene/Component.h"

namespace Brakvale {

class NeutralView : public engine::ComponentOf<NeutralView> {
  public:
    static constexpr const char* kTypeName = "NeutralView";
};

}  // namespace Brakvale
