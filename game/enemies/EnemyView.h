#pragma once
// Scene component of the game; its fields and behaviour grow with the subsystem.

#include "engine/scene/Component.h"

namespace Brakvale {

class EnemyView : public engine::ComponentOf<EnemyView> {
  public:
    static constexpr const char* kTypeName = "EnemyView";
};

}  // namespace Brakvale
