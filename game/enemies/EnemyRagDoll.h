#pragma once
// The physics-driven body of an enemy model, inactive until a blast throws the enemy.

#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"

namespace Brakvale {

class EnemyRagDoll : public engine::ComponentOf<EnemyRagDoll> {
  public:
    static constexpr const char* kTypeName = "EnemyRagDoll";

    // Takes the blast's impulse.
    engine::Handle<engine::Rigidbody> body;
    // Every body of the doll, frozen once it has landed.
    std::vector<engine::Handle<engine::Rigidbody>> allBodies;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
