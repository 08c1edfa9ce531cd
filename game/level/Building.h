#pragma once
// A house of the level that fire enemies set alight window by window. The designer sets the
// windows, their fire effects (inactive), the spot where a fire enemy stands and the window
// that shows a townsperson; the fire state below it is kept at run time.
//
// Fire enemies burn a house together: each joins its fire and, if it dies first, leaves it.
//   Building::FireClaim mine = building->StartFire(2.0f);  // starts the routine if none runs
//   ...
//   building->StopFire(mine);   // the routine stops once every burner has left
// A house burns with at most one routine; each new routine goes on from `firedHoles`.

#include <cstdint>
#include <set>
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

    // One fire enemy's part in the fire of this house.
    struct FireClaim {
        std::uint64_t id = 0;
        explicit operator bool() const { return id != 0; }
        bool operator==(const FireClaim&) const = default;
    };

    // Joins the fire of this house: starts Fire(delay) here, keeping its handle in
    // `fireCoroutine`, unless a fire routine already runs (no second routine ever runs).
    // Empty when the routine could not start (this house is not in play).
    FireClaim StartFire(float delay);
    // Leaves the fire joined with `claim`; when no burner is left, the routine stops (the
    // windows alight stay so, `firedHoles` keeps its count). Empty, unknown or already
    // returned claims change nothing.
    void StopFire(FireClaim claim);
    // True while a fire routine runs on this house.
    bool IsBurning() const;
    // Fire enemies taking part in the fire.
    std::size_t BurnerCount() const { return burners_.size(); }
    // Number of windows that can burn.
    std::int32_t WindowCount() const { return static_cast<std::int32_t>(fireEffects.size()); }

  private:
    engine::Routine NeutralDeathTimer();

    std::set<std::uint64_t> burners_;
    std::uint64_t nextClaim_ = 1;
};

}  // namespace Brakvale
