#pragma once
// An animation controller: a designer record (a JSON file of its own, loaded through
// AssetRef<AnimatorController>) with one layer of states and the transitions between them.
//
//   {"defaultState": "Idle",
//    "states": [{"name": "Idle", "length": 1.0, "loop": true},
//               {"name": "Attack", "length": 0.8, "loop": false}],
//    "transitions": [{"from": "Idle", "to": "Attack", "trigger": "Attack"},
//                    {"from": "Attack", "to": "Idle", "exitTime": 1.0},
//                    {"from": "any", "to": "Die", "trigger": "Die"}]}
//
// A transition fires when its trigger is set (when it names one) and, when it has an exit time,
// once the state's normalized time has reached it. "from": "any" is the any-state: such a
// transition is tried from every state before the state's own, and may re-enter its own target
// only when `canTransitionToSelf` (default true). A transition with neither trigger nor exit
// time is rejected. `length` is in seconds; the default state is the first one when not given.
// A state may name a pose clip, `"clip": "anim/enemy_walk.json"` (AnimationClip.h).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Fields.h"

namespace engine {

struct AnimatorStateDef {
    std::string name;
    float length = 1.0f;
    bool loop = false;
    // The pose clip the body shows in this state (a file under data/anim); none: at rest.
    AssetRef<AnimationClip> clip;
    void Reflect(Fields& f) {
        f.Field("name", name);
        f.Field("length", length);
        f.Field("loop", loop);
        f.Asset("clip", clip);
    }
};

struct AnimatorTransitionDef {
    std::string from;  // a state name, or kAnyState
    std::string to;
    std::string trigger;     // empty: none
    float exitTime = -1.0f;  // normalized time; negative: none
    bool canTransitionToSelf = true;
    void Reflect(Fields& f) {
        f.Field("from", from);
        f.Field("to", to);
        f.Field("trigger", trigger);
        f.Field("exitTime", exitTime);
        f.Field("canTransitionToSelf", canTransitionToSelf);
    }
    bool HasExitTime() const { return exitTime >= 0.0f; }
};

class AnimatorController {
  public:
    static constexpr const char* kAnyState = "any";

    std::string defaultState;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransitionDef> transitions;

    void Reflect(Fields& f) {
        f.Field("defaultState", defaultState);
        f.RecordList("states", states);
        f.RecordList("transitions", transitions);
    }

    // Index of the state called `name`, or -1.
    int FindState(const std::string& name) const;
    int DefaultStateIndex() const;
    // Empty when the record is sound; otherwise "<JSON path>: <reason>" for the first fault.
    // Also resolves the transitions' state indices; call it once after loading or editing.
    std::string Validate();

    struct Resolved {
        int from = -1;  // -1: any state
        int to = -1;
    };
    const std::vector<Resolved>& resolved() const { return resolved_; }
    // The transitions (indices) tried from `state`, in the order they are tried: the
    // any-state ones, then the state's own, each in file order. Empty before Validate.
    const std::vector<int>& TriedFrom(int state) const;
    // The same without the transitions that wait for a trigger: all that can fire while no
    // trigger is set (most frames).
    const std::vector<int>& TriedWithoutTriggers(int state) const;

  private:
    std::vector<Resolved> resolved_;
    std::vector<std::vector<int>> tried_, triedUntriggered_;  // by state
};

}  // namespace engine
