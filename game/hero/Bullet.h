#pragma once
// The pooled bullet at the root of the bullet template. It is a visual moved by a tween: its
// relay and body are part of the template, but no contact decides a shot.

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "game/core/CollisionCatcher.h"

namespace Brakvale {

class Bullet : public engine::ComponentOf<Bullet> {
  public:
    static constexpr const char* kTypeName = "Bullet";

    engine::Handle<CollisionCatcher> trigger;
    engine::Handle<engine::Rigidbody> body;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
