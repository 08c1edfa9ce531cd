#pragma once
// Scene component of the game; its fields and behaviour grow with the subsystem.

#include "engine/scene/Component.h"

namespace Brakvale {

class EnemyPartTarget : public engine::ComponentOf<EnemyPartTarget> {
  public:
    static constexpr const char* kTypeName = "EnemyPartTarget";
};

}  // namespace Brakvale
