#pragma once
// A townsperson: the plain object behind one NeutralView. It wanders between the level's
// destinations with random pauses (or stands all level), shows fear markers while an enemy is
// inside its fear volume, and is grabbed, released, struck or stopped by others:
//
//   auto n = Neutral::Create(id);        // view + body `id`, registered, subscribed
//   n->state = NeutralBehaviorState::stayAllLevel; n->startPosition = p;   // population
//   if (n->CanInteractWithEnemy()) { n->SetGrabbed(); ... }                 // an enemy
//   n->DieAction(4.2f);                  // a club strike: dies after the delay
//   n->ReleaseNeutral();                 // the attacker died: a pending death is cancelled
//   n->StopBehaviour();                  // the win celebration
//
// Every townsperson ticks from OnUpdate of the main bus once GameStarted has called its start;
// it detaches itself from every event on Unsubscribe. The registry (AllNeutrals, NeutralViews)
// and its subscriptions keep it alive.

#include <cstdint>
#include <memory>

#include "engine/scene/Handle.h"
#include "engine/time/Routine.h"
#include "game/core/Types.h"
#include "game/neutrals/NeutralBehaviorState.h"

namespace engine {
class Collider;
}

namespace Brakvale {

class NeutralView;

class Neutral : public std::enable_shared_from_this<Neutral> {
  public:
    // Seconds between two fear markers.
    static constexpr float kFearEmojiSeconds = 2.0f;
    // How close to its target a walker must be to have arrived.
    static constexpr float kArrivalDistance = 5.0f;
    // Range of a pause at a reached destination, seconds (both ends included).
    static constexpr float kMinStay = 2.0f;
    static constexpr float kMaxStay = 5.0f;

    // Builds the townsperson with body `id` of the template list (out of range: throws
    // std::out_of_range and creates no townsperson), registers it and subscribes it.
    static std::shared_ptr<Neutral> Create(std::int32_t id);

    Neutral(const Neutral&) = delete;
    Neutral& operator=(const Neutral&) = delete;

    // The scene component; null once the view has been destroyed (carried off, eaten, or the
    // scene went away).
    NeutralView* View() const { return view_.Get(); }
    const engine::Handle<NeutralView>& ViewHandle() const { return view_; }
    // Index of the body template this townsperson was built with.
    std::int32_t BodyId() const { return bodyId_; }

    // Written by the level population between creation and GameStarted.
    NeutralBehaviorState state = NeutralBehaviorState::walking;
    Vec3 startPosition{};

    // False only while grabbed: a grabbed townsperson is never offered to a second enemy.
    bool CanInteractWithEnemy() const;
    // Takes the townsperson out of its movement: state grabbed, path ended where it stands,
    // agent off. Fires no animation (the attacker does).
    void SetGrabbed();
    // The attacker died: cancels a pending death (logs "STOP!"), switches the agent back on and
    // walks again, or walks back to its stand in levels with standing townspeople. Does nothing
    // once the townsperson is dead.
    void ReleaseNeutral();
    // Dies after `delay` seconds, unless released first: the routine belongs to the view.
    void DieAction(float delay);
    // Agent off and no more ticking; the state is kept.
    void StopBehaviour();

    // Read-only state for the play screen, the celebration and tests.
    bool started() const { return started_; }
    bool nearEnemy() const { return nearEnemy_; }
    bool dead() const { return dead_; }
    engine::RoutineHandle dieCor() const { return dieCor_; }
    float stayT() const { return stayT_; }
    float timeToStay() const { return timeToStay_; }

  private:
    explicit Neutral(std::int32_t id);
    void Register();

    void DeInit();
    void StartLogic();
    void SetNextDestination();
    void SetDestination(Vec3 position);
    void OnUpdate();
    bool Arrived() const;

    void BigTriggerCollided(engine::Collider& otherCol);
    void BigTriggerExit(engine::Collider& otherCol);
    engine::Routine ShowFearEmoji();
    engine::Routine DieCoroutine(float delay);

    engine::Handle<NeutralView> view_;
    const NeutralView* viewKey_ = nullptr;  // the registry's key, valid even after destruction
    std::int32_t bodyId_ = 0;
    bool started_ = false;
    float stayT_ = 0;
    float timeToStay_ = 0;
    bool nearEnemy_ = false;
    engine::RoutineHandle dieCor_;
    bool dead_ = false;
};

}  // namespace Brakvale
