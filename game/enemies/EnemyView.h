#pragma once
// The enemy shell at the root of the enemy view template: navigation agent, body collider
// (tag "Enemy", layer "Enemy", on this object) and the contact volume with its relay. `model`
// is the body the enemy's constructor attaches; the template leaves it empty.

#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "game/core/CollisionCatcher.h"

namespace Brakvale {

class EnemyModel;

class EnemyView : public engine::ComponentOf<EnemyView> {
  public:
    static constexpr const char* kTypeName = "EnemyView";

    // Set at run time, not in the template.
    engine::Handle<EnemyModel> model;

    engine::Handle<engine::NavMeshAgent> agent;
    engine::Handle<engine::Collider> col;
    engine::Handle<CollisionCatcher> trigger;
    engine::Handle<engine::CapsuleCollider> triggerCol;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
