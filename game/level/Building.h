#pragma once
// A house of the level that fire enemies set alight window by window. The designer sets the
// windows, their fire effects (inactive), the spot where a fire enemy stands and the window
// that shows a townsperson; the fire state below it is kept at run time.
//
// A fire enemy lights the house and later, if it dies first, puts out only its own fire:
//   engine::RoutineHandle mine = building->StartFire(2.0f);   // none if it already burns
//   ...
//   building->StopFire(mine);   // stops the routine only if it is the one `mine` started
// A house burns with at most one routine; each new routine goes on from `firedHoles`.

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
    // The townsperson in the window dies this long after the window opens.
    static constexpr float kNeutralDeathSeconds = 3.0f;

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

    // The fire routine: from `firedHoles` on, one more window every `delay` seconds (the
    // window of the townsperson opens without fire and starts its death timer); sets
    // `fullFire` when the last window has caught fire, at once if none is left.
    engine::Routine Fire(float delay);

    // Starts Fire(delay) on this house and keeps its handle in `fireCoroutine`, unless a fire
    // routine already runs here: then nothing starts and the result is empty.
    engine::RoutineHandle StartFire(float delay);
    // Stops the fire routine if it is the one `started` names (what StartFire returned);
    // any other handle, or a routine that has already ended, changes nothing.
    void StopFire(engine::RoutineHandle started);
    // True while a fire routine runs on this house.
    bool IsBurning() const;
    // Number of windows that can burn.
    std::int32_t WindowCount() const { return static_cast<std::int32_t>(fireEffects.size()); }

  private:
    engine::Routine NeutralDeathTimer();
};

}  // namespace Brakvale
