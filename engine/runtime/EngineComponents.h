#pragma once

namespace engine {

// Registers every component type of the engine (part of the boot).
void RegisterEngineComponents();

}  // namespace engine
