#pragma once

namespace Brakvale {

// The kind of thing a shot is fired at, by the tag of the collider the sight ray hit.
enum class FireTargetType { enemy = 0, enemyPart = 1, dynamite = 2, gasBalloon = 3 };

}  // namespace Brakvale
