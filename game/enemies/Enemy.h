#pragma once
// One attacker of the town: a plain controller over its view (EnemyView) and the body model
// of its type (EnemyModel).
//
// Life of an enemy:
//   auto e = Enemy::Create(EnemyType::fire);   // view, body, registry, subscriptions
//   e->View()->transform().SetPosition(spawn); // the level sequencer places it,
//   e->View()->agent->SetEnabled(true);        // switches its agent on
//   e->StartLogic();                           // and starts it
// From then on it ticks on MainEventBus.OnUpdate, hears HitEnemyPart / HitEnemyTors (keeping
// only those naming its own view) and the contacts of its view's trigger relay. Blasts reach
// it through BlowAction. Unsubscribe runs DeInit, which detaches it from every event.
//
// By type:
//   normal    wanders between the level's destinations, grabs a townsperson it touches and
//             carries it to the drop point, where the townsperson dies;
//   withClub  chases the nearest townsperson and strikes it (it dies 4 s later unless the
//             enemy is killed first);
//   fire      walks to the nearest free house and burns it window by window;
//   boss      6 health, a health bar, unbreakable parts, an outline pulse and the on-screen
//             countdown; chases and eats townspeople.
// A fire enemy with nothing left to burn becomes withClub; withClub and boss become normal on
// a frame on which nobody can be chased. The body chosen at creation stays.

#include <cstdint>
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/scene/Handle.h"
#include "engine/time/Routine.h"
#include "engine/tween/Tween.h"
#include "game/core/PlayObserver.h"
#include "game/core/Types.h"
#include "game/enemies/EnemyModel.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyRagDoll.h"
#include "game/enemies/EnemyType.h"
#include "game/enemies/EnemyView.h"
#include "game/level/Building.h"

namespace Brakvale {

class Neutral;

class Enemy : public std::enable_shared_from_this<Enemy> {
  public:
    // Builds an enemy of `_type`: its view from the view factory with the body of its type
    // attached, its health, the boss set-up (agent speed, contact volume, outline pulse,
    // StartBossTimer) or a dynamite stick live with probability 1/2; registers it in
    // AllEnemies and EnemyViews and subscribes it. Not started yet.
    static std::shared_ptr<Enemy> Create(EnemyType _type);

    Enemy(const Enemy&) = delete;
    Enemy& operator=(const Enemy&) = delete;
    ~Enemy();

    // The enemy's view; null once the scene has destroyed it.
    const engine::Handle<EnemyView>& View() const { return view_; }

    // Starts moving: a fire enemy claims the nearest free house, or becomes withClub when none
    // is left; every other type heads for a random destination.
    void StartLogic();
    // Removes every subscription made at creation. Destroys nothing.
    void DeInit();
    // Death: dynamite, grey-out, attack clean-up, release of a held townsperson, colliders and
    // agent off, view destroyed 3 s later, registry removal, EnemyKilled (and StopBossTimer
    // for an enemy built as a boss). Tolerates being entered again.
    void DeathAction(bool fromBlow);
    // A blast at `blowPoint`: the boss loses 3 health; any other enemy is thrown as a ragdoll
    // and dies.
    void BlowAction(Vec3 blowPoint);

    // Current type; see above for when it changes.
    EnemyType type = EnemyType::normal;
    // The type the enemy was built as (its body and its countdown follow it).
    EnemyType builtType = EnemyType::normal;
    bool started = false;
    bool dead = false;
    std::int32_t startHealth = 3;
    std::int32_t health = 3;
    // Busy: carrying, striking, eating or burning.
    bool carrying = false;
    // Seized by the last grab, strike or meal.
    std::shared_ptr<Neutral> carryingNeutral;
    engine::TweenRef bossEatSeq;
    engine::TweenRef grabSeq;
    engine::Handle<Building> targetBuilding;

  private:
    explicit Enemy(EnemyType _type);
    void Construct();

    // Movement and targeting.
    void SetDestination(Vec3 position);
    void SetNextDestination();
    // Heads for `victim`: a new path only when it is another one, has moved away from where
    // the path leads, or the path has run out.
    void Chase(const std::shared_ptr<Neutral>& victim);
    void OnUpdate();
    std::shared_ptr<Neutral> GetNearestNeutral() const;
    engine::Handle<Building> GetNearestBuilding() const;
    void EnemyCollided(engine::Collider& otherCol);

    // Attacks.
    void GrabNeutral(const std::shared_ptr<Neutral>& curNeutral);
    void HitNeutral(const std::shared_ptr<Neutral>& curNeutral);
    void HitAndEatNeutral(const std::shared_ptr<Neutral>& curNeutral);
    void FireBuilding(const engine::Handle<Building>& curBuilding);
    void HoldInPlace(const std::shared_ptr<Neutral>& curNeutral, AttackKind kind);

    // Damage.
    void PartHit(engine::Handle<EnemyView> curView, engine::Handle<EnemyPartTarget> curPart,
                 Vec3 hitPoint);
    void TorsHit(engine::Handle<EnemyView> curView);
    void DecreaseHealth(std::int32_t amount);
    static engine::Routine DeactivateRagDoll(engine::Handle<EnemyRagDoll> curDoll);

    // Helpers.
    bool Arrived(float distance) const;
    void Trigger(const char* name) const;
    engine::TweenRef TurnToward(Vec3 target, float duration) const;
    void LeaveFire();
    void ReleaseHeldNeutral();

    engine::Handle<EnemyView> view_;
    // The trigger relay subscribed at creation (the view may be gone by DeInit).
    engine::Handle<CollisionCatcher> trigger_;
    // A grab has begun (the turn toward the victim runs): no second grab until it ends.
    bool grabPending_ = false;
    // The held townsperson has been let go by a death; a repeated death leaves it alone.
    bool neutralReleased_ = false;
    // The house this enemy claimed (hasAttacker), and its part in the fire it burns.
    engine::Handle<Building> claimedBuilding_;
    engine::Handle<Building> burningBuilding_;
    Building::FireClaim ownFire_;
    // Whom the current path leads to, and where they stood then (none after any other
    // destination).
    std::weak_ptr<Neutral> chased_;
    Vec3 chasedAt_{};
};

}  // namespace Brakvale
