#include "game/level/Building.h"

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"

namespace Brakvale {

void Building::Reflect(engine::Fields& f) {
    f.ObjectRefList("fireEffects", fireEffects);
    f.ObjectRefList("windows", windows);
    f.Ref("attackPosition", attackPosition);
    f.Field("humanShowingIndex", humanShowingIndex);
    f.Ref("curNeutral", curNeutral);
}

engine::Routine Building::Fire(float delay) {
    // Counting on firedHoles itself (not a copy) keeps the count within the windows even if
    // the house was lit again meanwhile.
    while (firedHoles < WindowCount()) {
        co_await engine::WaitForSeconds(delay);
        if (firedHoles >= WindowCount()) break;
        const auto i = static_cast<std::size_t>(firedHoles);
        if (firedHoles != humanShowingIndex) {
            if (auto* effect = fireEffects.at(i).Get()) effect->SetActive(true);
        } else if (curNeutral) {
            StartRoutine(NeutralDeathTimer());
        }
        if (auto* window = windows.at(i).Get()) window->SetActive(false);
        ++firedHoles;
    }
    fullFire = true;
}

engine::Routine Building::NeutralDeathTimer() {
    co_await engine::WaitForSeconds(kNeutralDeathSeconds);
    if (InBuildingNeutral* neutral = curNeutral.Get()) {
        if (engine::Animator* anim = neutral->anim.Get()) anim->SetTrigger("Die");
    }
}

Building::FireClaim Building::StartFire(float delay) {
    if (!IsBurning()) {
        fireCoroutine = StartRoutine(Fire(delay));
        // A house whose windows all burn finishes at once; it still counts as lit.
        if (!fireCoroutine && !fullFire) return {};
    }
    FireClaim claim{nextClaim_++};
    burners_.insert(claim.id);
    return claim;
}

void Building::StopFire(FireClaim claim) {
    if (!claim || burners_.erase(claim.id) == 0) return;
    if (!burners_.empty()) return;
    StopRoutine(fireCoroutine);
    fireCoroutine = {};
}

bool Building::IsBurning() const {
    return fireCoroutine && engine::Routines::IsRunning(fireCoroutine);
}

}  // namespace Brakvale
