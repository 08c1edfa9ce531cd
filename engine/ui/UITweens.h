#pragma once
// Tween helpers for UI widgets; each binds the tween to its component (engine/tween/
// TweenBinder.h), so it dies silently with its object.

#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace engine {

TweenRef FadeTo(CanvasGroup& group, float alphaEnd, float duration);
TweenRef ColorTo(Image& image, Color end, float duration);
TweenRef FadeTo(Image& image, float alphaEnd, float duration);
// The stored fill amount is kept within 0..1 while the tween runs toward any end value.
TweenRef FillAmountTo(Image& image, float end, float duration);
TweenRef ColorTo(Text& text, Color end, float duration);
TweenRef FadeTo(Text& text, float alphaEnd, float duration);

}  // namespace engine
