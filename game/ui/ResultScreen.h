#pragma once
// What the win and the lose screen share: a canvas group the screen manager fades in, and the
// question "is it fully shown?" that players of the game by script (the autoplay bot, tests)
// ask before they press its button. The scene design keeps both screens inactive until the
// manager activates one; a screen adds its button's click handler when enabled, so its button
// does nothing before.

#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace Brakvale {

class ResultScreen : public engine::Component {
  public:
    static constexpr float kFadeSeconds = 0.3f;

    // Public: the screen manager sets it to 0 and fades it in.
    engine::Handle<engine::CanvasGroup> canvasGroup;

    // Called by the manager right before it shows the screen; no steps of its own.
    void Init() {}
    // Sets the alpha to 0, activates the screen's object and fades the alpha to 1. Shown again
    // while up, it fades in again from 0.
    void FadeIn();
    // Active, faded in completely and no fade running: its button can be pressed.
    bool IsFullyShown() const;
    // The button that leads on from this screen.
    virtual engine::Button* LeadButton() const = 0;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    virtual void LeadClicked() = 0;

  private:
    engine::TweenRef fade_;
};

}  // namespace Brakvale
