// Starting, moving and choosing targets.

#include <cmath>

#include "engine/nav/NavMesh.h"
#include "engine/random/Random.h"
#include "engine/scene/Scene.h"
#include "engine/tween/TransformTweens.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralView.h"

namespace Brakvale {

namespace {

// Arrival distance for ordinary walkers, used both for a wander point and for the drop point of a
// carried victim.
constexpr float kWanderArrival = 5.0f;
constexpr float kFireArrival = 2.0f;
// A candidate this far or farther is never chosen.
constexpr float kSearchRange = 10000.0f;
// Given to the agent once the victim is let go, replacing whatever speed it carried at.
constexpr float kSpeedAfterDrop = 1.7f;
constexpr float kDroppedShrinkTime = 0.3f;
// A chased townsperson may walk this far from where the path leads before it is worked out
// again (a few frames of walking; the chaser cannot tell), while the chaser is still farther
// than kChaseCloseIn from the path's end; closer, it re-aims every frame, so it never brakes
// for a point its victim has left.
constexpr float kRechaseDistance = 0.25f;
constexpr float kChaseCloseIn = 3.0f;

// Null when no level is current, so callers check the result before reading destinations or
// buildings.
LevelView* CurLevelView() {
    const auto& level = GameData::Instance().CurLevel();
    return level ? level->View() : nullptr;
}

}  // namespace

// Gives the enemy its first goal and opens the gate that OnUpdate checks. A fire enemy needs an
// unclaimed building; if none is left it turns into a club bearer.
void Enemy::StartLogic() {
    started = true;
    if (type != EnemyType::fire) {
        SetNextDestination();
        return;
    }
    engine::Handle<Building> building = GetNearestBuilding();
    if (building) {
        SetDestination(building->attackPosition->position());
        // Claims the building at once, so that GetNearestBuilding passes over it when the next
        // fire enemy starts.
        building->hasAttacker = true;
        claimedBuilding_ = building;
        targetBuilding = building;
    } else {
        // OnUpdate picks its behaviour by type, so from here on this enemy hunts townspeople. The
        // wander point set below only serves until the first chase replaces it.
        type = EnemyType::withClub;
        Trigger("Walk");
        carrying = false;
        SetNextDestination();
    }
}

void Enemy::SetDestination(Vec3 position) {
    // The mesh is built at level load; a request only searches it.
    engine::NavMeshAgent* agent = view_ ? view_->agent.Get() : nullptr;
    if (!agent) return;
    engine::NavMeshPath path;
    agent->CalculatePath(position, path);
    agent->SetPath(path);
    // The path may no longer lead to a victim, so the chase record is dropped. Chase relies on
    // this order: it fills the record in after calling here, or it would be wiped.
    chased_.reset();
}

// Both views must exist: OnUpdate checks the enemy's own, and GetNearestNeutral returns only
// townspeople who have one.
void Enemy::Chase(const std::shared_ptr<Neutral>& victim) {
    const Vec3 at = victim->View()->transform().position();
    const engine::NavMeshAgent* agent = view_->agent.Get();
    // Keeps the present path only if all the conditions hold. With 10 units left, a victim who
    // moved 0.2 leaves the path alone and one who moved 0.3 forces a new one; with 3 or less left,
    // it is worked out again regardless. A different or expired victim also fails the comparison.
    if (agent && agent->hasPath() && agent->remainingDistance() > kChaseCloseIn &&
        chased_.lock() == victim && engine::Distance(at, chasedAt_) <= kRechaseDistance)
        return;
    SetDestination(at);
    chased_ = victim;
    chasedAt_ = at;
}

void Enemy::SetNextDestination() {
    LevelView* level = CurLevelView();
    if (!level) return;  // the level has gone with its scene
    const auto& destinations = level->destinations;
    int i = engine::Random::Range(0, static_cast<int>(destinations.size()));
    // The level must offer at least one destination, because at() throws for any index into an
    // empty list.
    SetDestination(destinations.at(static_cast<std::size_t>(i))->position());
}

void Enemy::OnUpdate() {
    if (!started || dead || !view_) return;
    switch (type) {
        case EnemyType::normal:
            if (carrying && Arrived(kWanderArrival)) {
                // At the drop point with the victim.
                carrying = false;
                // This copy keeps the victim alive through the erasures and the reset of
                // carryingNeutral below.
                std::shared_ptr<Neutral> victim = carryingNeutral;
                NeutralView* victimView = victim ? victim->View() : nullptr;
                // Detached first, so the shrinking body no longer moves with the enemy as it walks
                // off.
                if (victimView) victimView->transform().SetParent(nullptr, true);
                if (victim) {
                    // Raised before the erasures below, so listeners run before this code takes
                    // the victim out of the registries.
                    EventSystem::Instance().NeutralEvents().NeutralKilled.Raise(victim);
                    GameData& data = GameData::Instance();
                    auto& all = *data.AllNeutrals();
                    std::erase(all, victim);
                    if (victimView) data.NeutralViews()->erase(victimView);
                }
                if (victimView) {
                    // The closure holds a handle, not a pointer, since the object may be destroyed
                    // before the 0.3 s shrink ends.
                    engine::Handle<engine::GameObject> gone = victimView->gameObject().MakeHandle();
                    engine::ScaleTo(victimView->transform(), 0.0f, kDroppedShrinkTime)
                        .OnComplete([gone] {
                            if (auto* g = gone.Get()) engine::Destroy(g);
                        });
                }
                carryingNeutral = nullptr;
                view_->agent->speed = kSpeedAfterDrop;
                Trigger("Walk");
                SetNextDestination();
            } else if (!carrying && Arrived(kWanderArrival)) {
                SetNextDestination();
            }
            break;
        case EnemyType::withClub:
        case EnemyType::boss:
            if (carrying) break;
            if (std::shared_ptr<Neutral> n = GetNearestNeutral()) {
                Chase(n);
            } else {
                // Nobody is left to chase, so the enemy becomes a wanderer; nothing in this method
                // turns it back.
                type = EnemyType::normal;
                SetNextDestination();
            }
            break;
        case EnemyType::fire:
            // StartLogic leaves the type as fire only after storing a claimed building, so
            // targetBuilding was set before this is reached.
            if (!carrying && Arrived(kFireArrival)) FireBuilding(targetBuilding);
            break;
    }
}

// Scans all townspeople and keeps the closest one open to interaction. The strict comparison lets
// the first of two equally near ones win; null means there is no candidate.
std::shared_ptr<Neutral> Enemy::GetNearestNeutral() const {
    float best = kSearchRange;
    std::shared_ptr<Neutral> result;
    const Vec3 from = view_->transform().position();
    for (const auto& n : *GameData::Instance().AllNeutrals()) {
        if (!n->CanInteractWithEnemy()) continue;
        NeutralView* v = n->View();
        if (!v) continue;
        float d = engine::Distance(v->transform().position(), from);
        if (d < best) {
            best = d;
            result = n;
        }
    }
    return result;
}

// Skips buildings fully ablaze or already claimed. Distance is measured to the building itself,
// although the enemy then walks to its attackPosition.
engine::Handle<Building> Enemy::GetNearestBuilding() const {
    float best = kSearchRange;
    engine::Handle<Building> result;
    LevelView* level = CurLevelView();
    if (!level) return result;
    const Vec3 from = view_->transform().position();
    for (const auto& b : level->allBuildings) {
        if (!b || b->fullFire || b->hasAttacker) continue;
        float d = engine::Distance(b->transform().position(), from);
        if (d < best) {
            best = d;
            result = b;
        }
    }
    return result;
}

void Enemy::EnemyCollided(engine::Collider& otherCol) {
    if (!otherCol.gameObject().CompareTag("Neutral")) return;
    // Finds the townsperson behind a collider through the registry of views. A dropped victim has
    // already left that map, so touching its shrinking body yields null.
    auto behind = [&otherCol]() -> std::shared_ptr<Neutral> {
        auto* nv = otherCol.gameObject().GetComponent<NeutralView>();
        if (!nv) return nullptr;
        const auto& views = *GameData::Instance().NeutralViews();
        auto it = views.find(nv);
        return it == views.end() ? nullptr : it->second;
    };
    // A grab already under way takes nobody else until it has ended.
    if (type == EnemyType::normal && !carrying && !grabPending_) {
        auto n = behind();
        if (!n) return;
        if (n->CanInteractWithEnemy()) GrabNeutral(n);
    }
    if (type == EnemyType::withClub && !carrying) {
        auto n = behind();
        if (!n) return;
        if (n->CanInteractWithEnemy()) HitNeutral(n);
    }
    if (type == EnemyType::boss && !carrying) {
        auto n = behind();
        if (!n) return;
        if (n->CanInteractWithEnemy()) HitAndEatNeutral(n);
    }
}

}  // namespace Brakvale
