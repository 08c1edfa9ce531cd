/*
 * Runs one townsperson: a state machine stepped by OnUpdate, with a nav agent for walking and
 * routines for death and fear markers. Create builds the view and body, then registers the object;
 * GameStarted opens the gate `started_`, without which OnUpdate does nothing. Enemies drive it
 * from outside through SetGrabbed, DieAction and ReleaseNeutral. The view may vanish before this
 * object does, so most methods fetch it through the handle and check it, while routines hold a
 * shared pointer to outlive their waits.
 */
#include "game/neutrals/Neutral.h"

#include <cmath>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/ActorIds.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/core/LevelsSettings.h"
#include "game/core/PrefabsSO.h"
#include "game/core/SpawnFactory.h"
#include "game/level/Level.h"
#include "game/neutrals/NeutralModel.h"
#include "game/neutrals/NeutralView.h"

namespace Brakvale {

namespace {

// Any link from view to animator may be gone; the trigger is then dropped, so callers need no
// checks of their own.
void Trigger(NeutralView* view, const char* name) {
    if (!view) return;
    NeutralModel* model = view->model.Get();
    if (!model) return;
    if (engine::Animator* anim = model->anim.Get()) anim->SetTrigger(name);
}

void SetAgentEnabled(NeutralView* view, bool on) {
    if (!view) return;
    if (engine::NavMeshAgent* agent = view->agent.Get()) agent->SetEnabled(on);
}

}  // namespace

std::shared_ptr<Neutral> Neutral::Create(std::int32_t id) {
    std::shared_ptr<Neutral> n(new Neutral(id));
    // A separate step after construction, because shared_from_this() works only once a shared_ptr
    // owns the object.
    n->Register();
    return n;
}

// A negative id turns into a huge index in the cast, so at() throws for it just as for one past
// the end.
Neutral::Neutral(std::int32_t id) : bodyId_(id) {
    const auto& bodies = GameData::Instance().Prefabs()->neutralModelPrefabs;
    // Check the body before anything is instantiated, so a bad id leaves no stray view.
    const auto& body = bodies.at(static_cast<std::size_t>(id));
    NeutralView* view = SpawnFactory::GetView<NeutralView>();
    view_ = engine::HandleTo(view);
    // The raw pointer serves only as registry key: it still finds the entry to erase when the
    // handle has already gone null.
    viewKey_ = view;
    NeutralModel* model = engine::Instantiate(body);
    view->model = engine::HandleTo(model);
    model->transform().SetParent(&view->transform(), true);
    // Zeroed after parenting, so the body sits exactly on the view rather than at the world
    // origin.
    model->transform().SetLocalPosition({0, 0, 0});
    state = NeutralBehaviorState::walking;
}

void Neutral::Register() {
    auto self = shared_from_this();
    auto& data = GameData::Instance();
    // Both registries must exist before a townsperson is created.
    data.AllNeutrals()->push_back(self);
    data.NeutralViews()->emplace(viewKey_, self);
    ActorIds::SetNeutral(this, bodyId_);

    auto& main = EventSystem::Instance().MainEvents();
    main.Unsubscribe.Subscribe(self, &Neutral::DeInit);
    main.GameStarted.Subscribe(self, &Neutral::StartLogic);
    main.OnUpdate.Subscribe(self, &Neutral::OnUpdate);
    if (CollisionCatcher* big = View()->bigTrigger.Get()) {
        big->AddTriggerEnter(CollisionHandler::Bind(self, &Neutral::BigTriggerCollided));
        big->AddTriggerExit(CollisionHandler::Bind(self, &Neutral::BigTriggerExit));
    }
}

// Mirrors the subscriptions made in Register; a handler added there must be removed here too.
// Death does not come through here, so a dead townsperson stays subscribed and only `started_`
// keeps its updates idle.
void Neutral::DeInit() {
    auto self = shared_from_this();  // the last subscription may be what keeps us alive
    auto& main = EventSystem::Instance().MainEvents();
    main.Unsubscribe.Unsubscribe(self, &Neutral::DeInit);
    main.GameStarted.Unsubscribe(self, &Neutral::StartLogic);
    main.OnUpdate.Unsubscribe(self, &Neutral::OnUpdate);
    NeutralView* view = View();
    if (CollisionCatcher* big = view ? view->bigTrigger.Get() : nullptr) {
        big->RemoveTriggerEnter(CollisionHandler::Bind(self, &Neutral::BigTriggerCollided));
        big->RemoveTriggerExit(CollisionHandler::Bind(self, &Neutral::BigTriggerExit));
    }
}

void Neutral::StartLogic() {
    started_ = true;
    if (state != NeutralBehaviorState::stayAllLevel) SetNextDestination();
}

// Picks one of the level's destinations at random, possibly the one just reached. Throws with no
// level, no destinations or a vanished target, since a walker would have nowhere to go.
void Neutral::SetNextDestination() {
    const auto& level = GameData::Instance().CurLevel();
    LevelView* levelView = level ? level->View() : nullptr;
    if (!levelView) throw std::logic_error("a townsperson walks with no level in play");
    const auto& destinations = levelView->destinations;
    const int k = engine::Random::Range(0, static_cast<int>(destinations.size()));
    engine::Transform* target = destinations.at(static_cast<std::size_t>(k)).Get();
    if (!target) throw std::logic_error("a destination of the level is gone");
    SetDestination(target->position());
}

void Neutral::SetDestination(Vec3 position) {
    NeutralView* view = View();
    if (!view) return;
    engine::NavMeshAgent* agent = view->agent.Get();
    if (!agent) return;
    // A query on the level's existing mesh; the path is kept whatever it reports.
    engine::NavMeshPath path;
    agent->CalculatePath(position, path);
    agent->SetPath(path);
}

// True only on a complete path with at most kArrivalDistance left. A positive infinite distance
// means the length is not known yet, so it counts as still under way.
bool Neutral::Arrived() const {
    NeutralView* view = View();
    engine::NavMeshAgent* agent = view ? view->agent.Get() : nullptr;
    if (!agent) return false;
    const float left = agent->remainingDistance();
    if (std::isinf(left) && left > 0) return false;
    if (agent->pathStatus() != engine::NavMeshPathStatus::PathComplete) return false;
    return left <= kArrivalDistance;
}

void Neutral::OnUpdate() {
    if (!started_) return;
    switch (state) {
        case NeutralBehaviorState::goToStartPoint:
            if (Arrived()) {
                Trigger(View(), "Stay");
                state = NeutralBehaviorState::stayAllLevel;
            }
            break;
        case NeutralBehaviorState::stayInIdle:
            stayT_ += engine::Time::deltaTime();
            // Strictly greater: with a stay of 2.0 s and frames of 0.5 s, the fourth frame reaches
            // 2.0 and still waits, and the fifth walks on.
            if (stayT_ > timeToStay_) {
                state = NeutralBehaviorState::walking;
                stayT_ = 0;
                SetNextDestination();
                Trigger(View(), "Walk");
            }
            break;
        case NeutralBehaviorState::walking:
            if (Arrived()) {
                // Draws 0 or 1, so about half the arrivals walk straight on, with no trigger
                // because the walk animation is already playing.
                if (engine::Random::Range(0, 2) == 0) {
                    SetNextDestination();
                } else {
                    timeToStay_ = engine::Random::Range(kMinStay, kMaxStay);
                    stayT_ = 0;
                    Trigger(View(), "Stay");
                    state = NeutralBehaviorState::stayInIdle;
                }
            }
            break;
        case NeutralBehaviorState::grabbed:
        // Neither state ends by itself; it takes a call such as SetGrabbed or ReleaseNeutral to
        // leave them.
        case NeutralBehaviorState::stayAllLevel:
            break;
    }
}

bool Neutral::CanInteractWithEnemy() const {
    return state != NeutralBehaviorState::grabbed;
}

// Leaves `state` as it is: closing the gate is enough to halt OnUpdate. Both death and the win
// celebration use it.
void Neutral::StopBehaviour() {
    SetAgentEnabled(View(), false);
    started_ = false;
}

void Neutral::SetGrabbed() {
    state = NeutralBehaviorState::grabbed;
    // Heading for its own position replaces the old route; this has to happen while the agent is
    // still enabled.
    if (NeutralView* view = View()) SetDestination(view->transform().position());
    SetAgentEnabled(View(), false);
}

// Frees a grabbed townsperson and calls off a pending death. After DieAction(3), a release at 2 s
// stops the routine before it marks anyone dead, while one at 4 s finds `dead_` set and changes
// nothing.
void Neutral::ReleaseNeutral() {
    if (dead_) return;
    auto keep = shared_from_this();  // stopping the death routine drops the reference it held
    NeutralView* view = View();
    if (dieCor_) {
        engine::Log::Info("STOP!");
        if (view) view->StopRoutine(dieCor_);
        dieCor_ = {};
    }
    // Switched on before SetDestination below, which hands the agent its path.
    SetAgentEnabled(view, true);
    Trigger(view, "Walk");
    const LevelModel* level = GameData::Instance().CurLevelModel();
    if (level && level->stayingNeutrals) {
        // In levels with standing townspeople it walks back to its own place, where OnUpdate turns
        // arrival into stayAllLevel.
        SetDestination(startPosition);
        state = NeutralBehaviorState::goToStartPoint;
    } else {
        state = NeutralBehaviorState::walking;
    }
}

// Runs on the view, which is also where ReleaseNeutral stops it. Without a view no death is
// scheduled.
void Neutral::DieAction(float delay) {
    NeutralView* view = View();
    if (!view) return;
    dieCor_ = view->StartRoutine(DieCoroutine(delay));
}

engine::Routine Neutral::DieCoroutine(float delay) {
    auto self = shared_from_this();  // lives as long as the routine
    co_await engine::WaitForSeconds(delay);
    // Cleared first, so a ReleaseNeutral called from here on does not try to stop the routine it
    // is running in.
    dieCor_ = {};
    dead_ = true;
    StopBehaviour();
    Trigger(View(), "Die");
    // Raised while both registries still list the victim, so handlers can look it up; one that
    // counts survivors must allow for that.
    EventSystem::Instance().NeutralEvents().NeutralKilled.Raise(self);
    auto& data = GameData::Instance();
    // Erased by the stored key, which works even if a handler has removed the view.
    if (auto& views = data.NeutralViews()) views->erase(viewKey_);
    if (auto& all = data.AllNeutrals()) std::erase(*all, self);
}

void Neutral::BigTriggerCollided(engine::Collider& otherCol) {
    // `nearEnemy_` doubles as the mark of a running display, so a second enemy coming close does
    // not start another.
    if (!otherCol.gameObject().CompareTag("Enemy") || nearEnemy_) return;
    if (NeutralView* view = View()) view->StartRoutine(ShowFearEmoji());
}

void Neutral::BigTriggerExit(engine::Collider& otherCol) {
    if (otherCol.gameObject().CompareTag("Enemy") && nearEnemy_) nearEnemy_ = false;
}

// Shows one random marker after another until the flag drops. The flag is read only between
// markers, so the current one stays up for its full time after the enemy leaves.
engine::Routine Neutral::ShowFearEmoji() {
    auto self = shared_from_this();
    nearEnemy_ = true;
    while (nearEnemy_) {
        NeutralView* view = View();
        if (!view) co_return;
        // An empty list throws here: the routine ends with the flag still set, so no new
        // display starts until an enemy leaves. Templates always carry a marker.
        const auto& emojis = view->fearEmojis;
        const int k = engine::Random::Range(0, static_cast<int>(emojis.size()));
        // A copy of the handle, so the marker hidden after the wait is the one shown, even if the
        // view has gone meanwhile.
        engine::Handle<engine::GameObject> marker = emojis.at(static_cast<std::size_t>(k));
        if (marker) marker->SetActive(true);
        co_await engine::WaitForSeconds(kFearEmojiSeconds);
        if (marker) marker->SetActive(false);
    }
}

}  // namespace Brakvale
