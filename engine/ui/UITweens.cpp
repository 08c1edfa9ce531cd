/*
 * Each helper gives TweenOn a component, an end value, a duration and a pair of functions that
 * read and write one field. The fades write alpha alone and leave the other channels as they are,
 * while ColorTo writes the whole colour, alpha included.
 */
#include "engine/ui/UITweens.h"

#include <algorithm>

#include "engine/tween/TweenBinder.h"

namespace engine {

TweenRef FadeTo(CanvasGroup& g, float end, float d) {
    return TweenOn(
        g, end, d, [](CanvasGroup& x) { return x.alpha; },
        [](CanvasGroup& x, float v) { x.alpha = v; });
}

TweenRef ColorTo(Image& i, Color end, float d) {
    return TweenOn(
        i, end, d, [](Image& x) { return x.color; }, [](Image& x, Color v) { x.color = v; });
}

TweenRef FadeTo(Image& i, float end, float d) {
    return TweenOn(
        i, end, d, [](Image& x) { return x.color.a; }, [](Image& x, float v) { x.color.a = v; });
}

// The end value is passed on unclamped: at a steady pace from 0 toward 2, the image is full at
// half the duration and stays so.
TweenRef FillAmountTo(Image& i, float end, float d) {
    return TweenOn(
        i, end, d, [](Image& x) { return x.fillAmount; },
        [](Image& x, float v) { x.fillAmount = std::clamp(v, 0.0f, 1.0f); });
}

TweenRef ColorTo(Text& t, Color end, float d) {
    return TweenOn(
        t, end, d, [](Text& x) { return x.color; }, [](Text& x, Color v) { x.color = v; });
}

TweenRef FadeTo(Text& t, float end, float d) {
    return TweenOn(
        t, end, d, [](Text& x) { return x.color.a; }, [](Text& x, float v) { x.color.a = v; });
}

}  // namespace engine
