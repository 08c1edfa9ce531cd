#pragma once
// A gas balloon of the level. Its collider (tag "GasBallon", layer "Enemy") lies on this
// object; the explosion effect is an inactive child.

#include "engine/scene/Component.h"
#include "engine/scene/Layers.h"
#include "game/level/IExplosive.h"

namespace Brakvale {

class GasBallon : public engine::ComponentOf<GasBallon>, public IExplosive {
  public:
    static constexpr const char* kTypeName = "GasBallon";

    engine::Handle<engine::GameObject> explosionEffect;
    // Worked out at the blast.
    engine::LayerMask enemiesMask = 0;
    // Once-only guard.
    bool exploed = false;

    void Reflect(engine::Fields& f) override;
    // Sets the balloon off once (see ExplosiveBlast.h); later calls do nothing.
    void Blow(Vec3 hitPoint) override;
};

}  // namespace Brakvale
