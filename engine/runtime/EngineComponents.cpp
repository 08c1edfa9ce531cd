#include "engine/assets/ComponentRegistry.h"

namespace engine {

// Each service registers its data-file component types here.
void RegisterEngineComponents() {}

}  // namespace engine
