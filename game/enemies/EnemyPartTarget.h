#pragma once
// A breakable head, hand or leg of an enemy body. Its collider (tag "EnemyPart", layer
// "Enemy") lies on this object; the loose piece and the effect wait inactive until the part
// is shot off. `enemyView` names the owner and is set when the enemy is built.

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "game/enemies/EnemyType.h"

namespace Brakvale {

class EnemyView;

class EnemyPartTarget : public engine::ComponentOf<EnemyPartTarget> {
  public:
    static constexpr const char* kTypeName = "EnemyPartTarget";

    // Set at run time, not in the template.
    engine::Handle<EnemyView> enemyView;

    EnemyPartType partType = EnemyPartType::head;
    engine::Handle<engine::GameObject> brokenPart;
    engine::Handle<engine::Rigidbody> body;
    engine::Handle<engine::Collider> col;
    engine::Handle<engine::GameObject> hitEffect;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
