#pragma once
// The lose screen: inactive in the scene until the screen manager fades it in.

#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace Brakvale {

class LoseScreen : public engine::ComponentOf<LoseScreen> {
  public:
    static constexpr const char* kTypeName = "LoseScreen";

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::Button> tryAgainButton;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
