#pragma once

namespace Brakvale {

// Also the index into the enemy body templates.
enum class EnemyType { normal = 0, withClub = 1, fire = 2, boss = 3 };

enum class EnemyPartType { head = 0, hand = 1, leg = 2 };

}  // namespace Brakvale
