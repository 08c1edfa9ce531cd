#pragma once
// A townsperson's body: its animation controller (triggers "Stay", "Walk", "Die", "Grabbed",
// "Defend", "Dance") and the sprite of the portrait shown when it is killed.

#include <string>

#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"

namespace Brakvale {

class NeutralModel : public engine::ComponentOf<NeutralModel> {
  public:
    static constexpr const char* kTypeName = "NeutralModel";

    engine::Handle<engine::Animator> anim;
    // Sprite name.
    std::string avatar;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
