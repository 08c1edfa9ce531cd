#pragma once
// Scene component of the game; its fields and behaviour grow with the subsystem.

#include "engine/scene/Component.h"

namespace Brakvale {

class Bullet : public engine::ComponentOf<Bullet> {
  public:
    static constexpr const char* kTypeName = "Bullet";
};

}  // namespace Brakvale
