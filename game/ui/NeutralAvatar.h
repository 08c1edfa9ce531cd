#pragma once
// The portrait tile the play screen adds for each dead townsperson.

#include "engine/scene/Component.h"
#include "engine/ui/Widgets.h"

namespace Brakvale {

class NeutralAvatar : public engine::ComponentOf<NeutralAvatar> {
  public:
    static constexpr const char* kTypeName = "NeutralAvatar";

    // Takes the dead townsperson's portrait sprite.
    engine::Handle<engine::Image> neutralImage;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
