#pragma once
// The numbers by which a run trace names actors: an enemy's id is its place in creation order
// within the attempt (0, 1, ...), a townsperson's id is the one it was created with. Keyed by
// object identity; reset at every start-up, so ids never carry over from the previous attempt.

#include <optional>

namespace Brakvale {

class EnemyView;
class Neutral;

class ActorIds {
  public:
    // A new attempt: enemy ids start again from 0, townsperson ids are forgotten.
    static void Reset();

    // Called once by each enemy when it is built; returns its id.
    static int AddEnemy(const EnemyView* view);
    static void SetNeutral(const Neutral* neutral, int id);

    // Nothing for an actor that was never registered in this attempt.
    static std::optional<int> EnemyId(const EnemyView* view);
    static std::optional<int> NeutralId(const Neutral* neutral);
};

}  // namespace Brakvale
