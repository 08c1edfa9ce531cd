#pragma once
// Runs the townspeople's celebration of a won level in the game scene; it has no fields.

#include "engine/scene/Component.h"

namespace Brakvale {

class LevelCompleteActions : public engine::ComponentOf<LevelCompleteActions> {
  public:
    static constexpr const char* kTypeName = "LevelCompleteActions";
};

}  // namespace Brakvale
