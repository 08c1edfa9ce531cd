#pragma once
// The blast shared by gas balloons and dynamite. Once only per explosive: shows the effect
// (detached, for 2 s), sets off every other explosive and blows every registered enemy whose
// collider lies within 5 units of `blowPoint` on the layer "Enemy", then removes the
// explosive. Inner blasts run to their end, enemies included, before the outer scan goes on.

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Layers.h"
#include "game/core/Types.h"

namespace Brakvale {

struct ExplosiveState {
    engine::Component& explosive;
    engine::Handle<engine::GameObject> effect;
    engine::LayerMask& enemiesMask;
    bool& exploed;
};

constexpr float kBlastRadius = 5.0f;
constexpr double kBlastEffectLifetime = 2.0;

void Blast(const ExplosiveState& s, Vec3 blowPoint);

}  // namespace Brakvale
