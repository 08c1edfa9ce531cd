#pragma once
// Moving on to the next level, as the win screen's continue and the skip button do: the index
// goes 0 → 1 → 2 → 0 (the wrap is fixed at three levels, whatever the level list holds), is
// stored under "LevelIndex" and the game restarts, so start-up loads the stored level.

#include <cstdint>

namespace Brakvale {

constexpr std::int32_t kLevelCount = 3;

// The index after `index`: 3 or more wraps to 0.
constexpr std::int32_t NextLevelIndex(std::int32_t index) {
    return index + 1 >= kLevelCount ? 0 : index + 1;
}

// Advances the registry's level index, stores it and raises RestartGame.
void AdvanceLevel();

}  // namespace Brakvale
