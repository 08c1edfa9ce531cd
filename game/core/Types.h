#pragma once
// Shared value types of the game.

#include "engine/math/Vec3.h"

namespace Brakvale {

using Vec3 = engine::Vec3;

}  // namespace Brakvale
