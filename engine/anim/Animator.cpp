/*
 * Each Step grows the current state's time, lets at most one transition fire, then poses the body
 * from whichever state is current afterwards. States are entered through Enter, which clamps the
 * time, and read through Current, which gives null when the index does not fit the controller.
 * Controllers are checked on reading and in SetController, since that check also builds the lists
 * TryTransitions follows.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/assets/DataError.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// Live animators, in the order they were enabled.
std::vector<Animator*>& LiveAnimators() {
    static std::vector<Animator*> list;
    return list;
}

// Needed even for a sound controller: Validate also rebuilds the transition tables, and
// TryTransitions follows no transition without them.
void CheckController(const AssetRef<AnimatorController>& c) {
    if (!c) return;
    std::string fault = c->Validate();
    if (fault.empty()) return;
    // Only the first ": " divides path from reason, so a clip fault like "$.states[1].clip:
    // walk.json: ..." keeps the file name in its reason.
    auto colon = fault.find(": ");
    std::string file = c.path().empty() ? "<animator controller>" : Assets::FullPath(c.path());
    throw DataError(file, fault.substr(0, colon), fault.substr(colon + 2));
}

}  // namespace

bool AnimatorStateInfo::IsName(std::string_view name) const {
    return shortNameHash != 0 && Animator::StringToHash(name) == shortNameHash;
}

void Animator::Reflect(Fields& f) {
    f.Asset("controller", controller_);
    f.Field("speed", speed);
    if (f.IsReading()) CheckController(controller_);
}

std::int32_t Animator::StringToHash(std::string_view name) {
    // Unsigned arithmetic wraps modulo 2^32, and reading bytes as unsigned char keeps non-ASCII
    // names from being sign-extended into the hash.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

void Animator::SetController(AssetRef<AnimatorController> controller) {
    // Checking first means a throw leaves the old controller, state and time in place.
    CheckController(controller);
    controller_ = std::move(controller);
    state_ = -1;
    time_ = 0;
    if (controller_) Enter(controller_->DefaultStateIndex(), 0);
}

void Animator::SetTrigger(const std::string& name) {
    if (!IsTriggerSet(name)) triggers_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
    std::erase(triggers_, name);
}

bool Animator::IsTriggerSet(const std::string& name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    const AnimatorStateDef* s = Current();
    if (layer != 0 || !s) return info;
    info.shortNameHash = StringToHash(s->name);
    info.fullPathHash = StringToHash("Base Layer." + s->name);
    info.normalizedTime = time_;
    info.length = s->length;
    info.speed = speed;
    info.loop = s->loop;
    return info;
}

bool Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    int idx = controller_ ? controller_->FindState(stateName) : -1;
    if (idx < 0 || (layer != -1 && layer != 0)) {
        Log::Warning("Animator.Play: state \"" + stateName + "\" not found on " +
                     gameObject().name);
        return false;
    }
    // The body is not posed here; the next Step does that, after adding its own time and trying
    // transitions.
    Enter(idx, normalizedTime);
    return true;
}

bool Animator::Play(std::int32_t stateHash, int layer, float normalizedTime) {
    if (controller_ && (layer == -1 || layer == 0))
        for (std::size_t i = 0; i < controller_->states.size(); ++i)
            if (StringToHash(controller_->states[i].name) == stateHash) {
                Enter(static_cast<int>(i), normalizedTime);
                return true;
            }
    Log::Warning("Animator.Play: state hash " + std::to_string(stateHash) + " not found on " +
                 gameObject().name);
    return false;
}

const std::string& Animator::currentStateName() const {
    static const std::string none;
    const AnimatorStateDef* s = Current();
    return s ? s->name : none;
}

const AnimatorStateDef* Animator::Current() const {
    if (!controller_ || state_ < 0 || state_ >= static_cast<int>(controller_->states.size()))
        return nullptr;
    return &controller_->states[static_cast<std::size_t>(state_)];
}

void Animator::Enter(int state, float normalizedTime) {
    state_ = state;
    const AnimatorStateDef* s = Current();
    time_ = std::max(0.0f, normalizedTime);
    if (s && !s->loop) time_ = std::min(time_, 1.0f);
}

void Animator::Step(float dt) {
    if (!controller_) return;
    if (!Current()) Enter(controller_->DefaultStateIndex(), 0);
    const AnimatorStateDef* s = Current();
    if (!s) return;
    // With dt 0.1, speed 2 and length 0.8 this adds 0.25. Validate refuses lengths that are not
    // positive, which keeps the division sound.
    time_ += dt * std::max(0.0f, speed) / s->length;
    if (!s->loop) time_ = std::min(time_, 1.0f);
    // Transitions run before posing, so a new state shows its first pose in this same frame and
    // Current has to be read again below.
    TryTransitions();
    if (const AnimatorStateDef* now = Current())
        pose_.Apply(gameObject(), now->clip.Get(), now->clip.path(),
                    AnimationClip::ClipTime(time_, now->loop));
}

bool Animator::CanFire(const AnimatorTransitionDef& t, int to) const {
    if (!t.trigger.empty() && !IsTriggerSet(t.trigger)) return false;
    // The time is not wrapped: in a looping state an exit time of 0.5 stays met in later loops,
    // while a non-looping state never gets past 1.
    if (t.HasExitTime() && time_ < t.exitTime) return false;
    // Only any-state transitions are held back here; a state's own transition to itself ignores
    // the flag.
    if (t.from == AnimatorController::kAnyState && to == state_ && !t.canTransitionToSelf)
        return false;
    return true;
}

bool Animator::TryTransitions() {
    const auto& defs = controller_->transitions;
    const auto& res = controller_->resolved();
    if (res.size() != defs.size()) return false;  // never validated: nothing to follow
    // With no trigger set (most frames) a transition waiting for one cannot fire.
    const auto& tried = triggers_.empty() ? controller_->TriedWithoutTriggers(state_)
                                          : controller_->TriedFrom(state_);
    for (int index : tried) {
        const auto i = static_cast<std::size_t>(index);
        if (!CanFire(defs[i], res[i].to)) continue;
        if (!defs[i].trigger.empty()) ResetTrigger(defs[i].trigger);
        Enter(res[i].to, 0);
        return true;
    }
    return false;
}

void Animator::Awake() {
    // A state already entered through SetController or Play is kept.
    if (controller_ && !Current()) Enter(controller_->DefaultStateIndex(), 0);
}

void Animator::StepAll(float dt) {
    // Stepping calls no game code, so the list cannot change under us.
    for (Animator* a : LiveAnimators()) a->Step(dt);
}

void Animator::OnEnable() {
    LiveAnimators().push_back(this);
}

void Animator::OnDisable() {
    std::erase(LiveAnimators(), this);
}

}  // namespace engine
