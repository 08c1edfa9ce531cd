#pragma once
// The dynamite stick on an enemy body. Its collider (tag "Dynamite", layer "Enemy") lies on
// this object; the explosion effect is an inactive child. `enemyView` names the carrier and
// is set when the enemy is built.

#include "engine/scene/Component.h"
#include "engine/scene/Layers.h"
#include "game/level/IExplosive.h"

namespace Brakvale {

class EnemyView;

class Dynamite : public engine::ComponentOf<Dynamite>, public IExplosive {
  public:
    static constexpr const char* kTypeName = "Dynamite";

    // Set at run time, not in the template.
    engine::Handle<EnemyView> enemyView;

    engine::Handle<engine::GameObject> explosionFx;
    // Worked out at the blast.
    engine::LayerMask enemiesMask = 0;
    // Once-only guard.
    bool exploed = false;

    void Reflect(engine::Fields& f) override;
    // Sets the stick off once (see ExplosiveBlast.h); later calls do nothing.
    void Blow(Vec3 blowPoint) override;
};

}  // namespace Brakvale
