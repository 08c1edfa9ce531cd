#pragma once
// The townsperson who shows in one window of a burning house. Scenery: not one of the
// townspeople the enemies hunt.

#include <string>

#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"

namespace Brakvale {

class InBuildingNeutral : public engine::ComponentOf<InBuildingNeutral> {
  public:
    static constexpr const char* kTypeName = "InBuildingNeutral";

    // Trigger "Die" plays the death.
    engine::Handle<engine::Animator> anim;
    // Sprite name.
    std::string avatar;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
