#pragma once
// The win screen: inactive in the scene until the screen manager fades it in.

#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace Brakvale {

class WinScreen : public engine::ComponentOf<WinScreen> {
  public:
    static constexpr const char* kTypeName = "WinScreen";

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::Button> continueButton;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
