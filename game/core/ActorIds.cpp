/*
 * Keeps the actor numbers in one shared record: a table for enemies, a table for townspeople and
 * the next enemy number. The record is a function-local static, built on first use and reached
 * without a lock. Lookups compare addresses and do not dereference the pointers.
 */
#include "game/core/ActorIds.h"

#include <unordered_map>

namespace Brakvale {
namespace {

struct Ids {
    std::unordered_map<const EnemyView*, int> enemies;
    std::unordered_map<const Neutral*, int> neutrals;
    int nextEnemy = 0;
};

Ids& State() {
    static Ids ids;
    return ids;
}

template <class Map, class Key>
std::optional<int> Find(const Map& m, Key k) {
    auto it = m.find(k);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

}  // namespace

void ActorIds::Reset() {
    // Swapping in a fresh record clears both tables and the counter together.
    State() = Ids{};
}

int ActorIds::AddEnemy(const EnemyView* view) {
    auto& s = State();
    int id = s.nextEnemy++;
    // A view freed earlier may share the address of a new one: the newest enemy wins.
    s.enemies[view] = id;
    return id;
}

void ActorIds::SetNeutral(const Neutral* neutral, int id) {
    State().neutrals[neutral] = id;
}

std::optional<int> ActorIds::EnemyId(const EnemyView* view) {
    return Find(State().enemies, view);
}

std::optional<int> ActorIds::NeutralId(const Neutral* neutral) {
    return Find(State().neutrals, neutral);
}

}  // namespace Brakvale
