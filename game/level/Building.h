#pragma once
// A house of the level that fire enemies set alight window by window. The designer sets the
// windows, their fire effects (inactive), the spot where a fire enemy stands and the window
// that shows a townsperson; the fire state below it is kept at run time.

#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "engine/time/Routine.h"
#include "game/level/InBuildingNeutral.h"

namespace Brakvale {

class Building : public engine::ComponentOf<Building> {
  public:
    static constexpr const char* kTypeName = "Building";

    // One per window; the count is the number of windows that can burn.
    std::vector<engine::Handle<engine::GameObject>> fireEffects;
    // Same index as fireEffects; hidden when that window catches fire.
    std::vector<engine::Handle<engine::GameObject>> windows;
    engine::Handle<engine::Transform> attackPosition;
    std::int32_t humanShowingIndex = -1;
    engine::Handle<InBuildingNeutral> curNeutral;

    // Run-time fire state, not in the template.
    bool fullFire = false;
    engine::RoutineHandle fireCoroutine;
    std::int32_t firedHoles = 0;
    bool hasAttacker = false;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
