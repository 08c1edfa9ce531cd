/*
 * Checks a controller record and turns its state names into index lists, so that an animator's
 * step compares no state names. Validate does both jobs and has to run again after an edit,
 * because the lists hold positions in `states` and `transitions`. The lookups return an empty list
 * for a state they do not cover.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <set>

namespace engine {

int AnimatorController::FindState(const std::string& name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::DefaultStateIndex() const {
    if (states.empty()) return -1;
    return defaultState.empty() ? 0 : FindState(defaultState);
}

const std::vector<int>& AnimatorController::TriedFrom(int state) const {
    static const std::vector<int> none;
    if (state < 0 || static_cast<std::size_t>(state) >= tried_.size()) return none;
    return tried_[static_cast<std::size_t>(state)];
}

const std::vector<int>& AnimatorController::TriedWithoutTriggers(int state) const {
    static const std::vector<int> none;
    if (state < 0 || static_cast<std::size_t>(state) >= triedUntriggered_.size()) return none;
    return triedUntriggered_[static_cast<std::size_t>(state)];
}

std::string AnimatorController::Validate() {
    // Old tables go first, so after a fault both tried lists are empty and no stale index can be
    // followed.
    resolved_.clear();
    tried_.clear();
    triedUntriggered_.clear();
    if (states.empty()) return "$.states: a controller needs at least one state";
    std::set<std::string> names;
    for (std::size_t i = 0; i < states.size(); ++i) {
        std::string at = "$.states[" + std::to_string(i) + "]";
        const auto& s = states[i];
        if (s.name.empty()) return at + ".name: a state needs a name";
        if (s.name == kAnyState) return at + ".name: \"any\" is reserved for the any-state";
        if (!names.insert(s.name).second) return at + ".name: duplicate state \"" + s.name + "\"";
        // Written as a negated comparison so that NaN fails too; Animator::Step divides by this
        // length.
        if (!(s.length > 0.0f) || !std::isfinite(s.length))
            return at + ".length: must be a positive number of seconds";
        if (s.clip) {
            std::string fault = s.clip->Validate();
            if (!fault.empty()) return at + ".clip: " + s.clip.path() + ": " + fault;
        }
    }
    if (DefaultStateIndex() < 0) return "$.defaultState: unknown state \"" + defaultState + "\"";
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        std::string at = "$.transitions[" + std::to_string(i) + "]";
        const auto& t = transitions[i];
        Resolved r;
        // For the any-state `from` keeps its -1, which the passes below take as "every state".
        if (t.from != kAnyState) {
            r.from = FindState(t.from);
            if (r.from < 0) return at + ".from: unknown state \"" + t.from + "\"";
        }
        r.to = FindState(t.to);
        if (r.to < 0) return at + ".to: unknown state \"" + t.to + "\"";
        // With neither condition it would fire on every step it was tried.
        if (t.trigger.empty() && !t.HasExitTime())
            return at + ": a transition needs a trigger or an exit time";
        resolved_.push_back(r);
    }
    // Pass 0 collects any-state transitions, pass 1 the state's own. With states Idle, Attack, Die
    // and transitions 0 Idle to Attack, 1 Attack to Idle, 2 any to Die, the lists are {2, 0}, {2,
    // 1} and {2}.
    tried_.assign(states.size(), {});
    for (std::size_t s = 0; s < states.size(); ++s)
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < resolved_.size(); ++i)
                if (pass == 0 ? resolved_[i].from < 0 : resolved_[i].from == static_cast<int>(s))
                    tried_[s].push_back(static_cast<int>(i));
    // Filtering the finished lists keeps their order. If 0 and 2 above wait for triggers, only
    // Attack's list keeps an entry, {1}.
    triedUntriggered_.assign(states.size(), {});
    for (std::size_t s = 0; s < states.size(); ++s)
        for (int i : tried_[s])
            if (transitions[static_cast<std::size_t>(i)].trigger.empty())
                triedUntriggered_[s].push_back(i);
    return {};
}

}  // namespace engine
