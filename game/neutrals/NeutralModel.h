#pragma once
// Scene component of the game; its fields and behaviour grow with the subsystem.

#include "engine/scene/Component.h"

namespace Brakvale {

class NeutralModel : public engine::ComponentOf<NeutralModel> {
  public:
    static constexpr const char* kTypeName = "NeutralModel";
};

}  // namespace Brakvale
