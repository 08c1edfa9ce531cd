#pragma once
// Scene component of the game; its fields and behaviour grow with the subsystem.

#include "engine/scene/Component.h"

namespace Brakvale {

class EnemyModel : public engine::ComponentOf<EnemyModel> {
  public:
    static constexpr const char* kTypeName = "EnemyModel";
};

}  // namespace Brakvale
