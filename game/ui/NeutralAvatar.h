#pragma once
// Scene component of the game; its fields and behaviour grow with the subsystem.

#include "engine/scene/Component.h"

namespace Brakvale {

class NeutralAvatar : public engine::ComponentOf<NeutralAvatar> {
  public:
    static constexpr const char* kTypeName = "NeutralAvatar";
};

}  // namespace Brakvale
