#pragma once

namespace Brakvale {

// Registers every component type of the game with the engine's component registry, so scene
// and template files can name them.
void RegisterGameComponents();

}  // namespace Brakvale
