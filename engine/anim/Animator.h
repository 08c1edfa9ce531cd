#pragma once
// Plays an AnimatorController on an object: one layer (layer 0), one current state with its
// normalized time, and named triggers. Live animators advance in the animation stage of the
// frame (after navigation, before late update):
//   1. the current state's normalized time grows by dt × speed / length. A looping state keeps
//      counting past 1 (2.5 = half-way through its third loop); a non-looping one stops at 1,
//      holding its last pose;
//   2. the first transition that can fire does (any-state transitions before the state's own,
//      each list in file order): the new state starts at normalized time 0. At most one
//      transition per frame.
// A trigger stays set until a transition that names it fires (which consumes it) or until
// ResetTrigger; setting it twice is the same as once. Triggers are kept while the animator is
// disabled, and so are the state and time: a disabled animator is paused.
// After each step the body is posed from the current state's clip, if it has one, at its
// normalized time (BodyPose.h): bones under the animator's object move in headless and
// windowed runs alike.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/BodyPose.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"

namespace engine {

struct AnimatorStateInfo {
    std::int32_t shortNameHash = 0;  // Animator::StringToHash(state name)
    std::int32_t fullPathHash = 0;   // Animator::StringToHash("Base Layer." + state name)
    float normalizedTime = 0;        // whole part: completed loops
    float length = 0;                // seconds
    float speed = 1;
    bool loop = false;

    bool IsName(std::string_view name) const;
};

class Animator final : public ComponentOf<Animator> {
  public:
    static constexpr const char* kTypeName = "Animator";

    float speed = 1.0f;  // playback rate; 0 pauses, negative is treated as 0

    Animator() = default;

    void Reflect(Fields& f) override;

    // A stable 32-bit hash (FNV-1a) of a state or parameter name.
    static std::int32_t StringToHash(std::string_view name);

    // Sets the controller from code and enters its default state. Throws DataError when the
    // controller is unsound.
    void SetController(AssetRef<AnimatorController> controller);
    const AssetRef<AnimatorController>& controller() const { return controller_; }

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;

    // Layer 0 only; any other layer gives an empty info (hash 0).
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // Jumps to a state (by name or short name hash) at a normalized time, at once; layer -1 or
    // 0. Unknown states log a warning and change nothing (false).
    bool Play(const std::string& stateName, int layer = -1, float normalizedTime = 0.0f);
    bool Play(std::int32_t stateHash, int layer = -1, float normalizedTime = 0.0f);

    // Empty when there is no controller.
    const std::string& currentStateName() const;
    float normalizedTime() const { return time_; }

    // Engine use: one step of this animator, and the animation stage (every live animator,
    // in the order they were enabled).
    void Step(float dt);
    static void StepAll(float dt);

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    const AnimatorStateDef* Current() const;
    void Enter(int state, float normalizedTime);
    bool TryTransitions();
    bool CanFire(const AnimatorTransitionDef& t, int to) const;

    AssetRef<AnimatorController> controller_;
    int state_ = -1;
    float time_ = 0;
    std::vector<std::string> triggers_;
    BodyPose pose_;
};

}  // namespace engine
