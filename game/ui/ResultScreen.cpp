/*
 * Fades a result screen in and listens to its lead button while enabled; the derived screen
 * supplies the button and the click's effect.
 */
#include "game/ui/ResultScreen.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/UITweens.h"

namespace Brakvale {

void ResultScreen::FadeIn() {
    engine::CanvasGroup* group = canvasGroup.Get();
    if (group) group->alpha = 0.0f;
    gameObject().SetActive(true);
    // Ends a fade from an earlier call, so two tweens never drive the alpha together.
    fade_.Kill();
    if (group) fade_ = engine::FadeTo(*group, 1.0f, kFadeSeconds);
}

bool ResultScreen::IsFullyShown() const {
    if (!IsLive() || fade_.IsActive()) return false;
    engine::CanvasGroup* group = canvasGroup.Get();
    // Without a canvas group there is nothing to fade, so a live screen counts as shown.
    return !group || group->alpha >= 1.0f;
}

void ResultScreen::OnEnable() {
    if (engine::Button* b = LeadButton()) b->onClick.AddListener(this, [this] { LeadClicked(); });
}

void ResultScreen::OnDisable() {
    if (engine::Button* b = LeadButton()) b->onClick.RemoveListener(static_cast<const void*>(this));
}

}  // namespace Brakvale
