#include "engine/ui/UITweens.h"

#include <algorithm>

namespace engine {
namespace {

// A getter/setter pair over one value of a component, touching it only while it lives.
template <class C, class V, class Get, class Set>
TweenRef Bind(C& c, V end, float duration, Get get, Set set) {
    std::weak_ptr<Component> w = c.weak_from_this();
    auto alive = [w]() -> C* {
        auto p = w.lock();
        return p && !p->IsDestroyed() ? static_cast<C*>(p.get()) : nullptr;
    };
    return Tweens::To(std::function<V()>([alive, get] {
                          C* x = alive();
                          return x ? get(*x) : V{};
                      }),
                      std::function<void(V)>([alive, set](V v) {
                          if (C* x = alive()) set(*x, v);
                      }),
                      end, duration)
        .SetTarget(w);
}

}  // namespace

TweenRef FadeTo(CanvasGroup& g, float end, float d) {
    return Bind(
        g, end, d, [](CanvasGroup& x) { return x.alpha; },
        [](CanvasGroup& x, float v) { x.alpha = v; });
}

TweenRef ColorTo(Image& i, Color end, float d) {
    return Bind(
        i, end, d, [](Image& x) { return x.color; }, [](Image& x, Color v) { x.color = v; });
}

TweenRef FadeTo(Image& i, float end, float d) {
    return Bind(
        i, end, d, [](Image& x) { return x.color.a; }, [](Image& x, float v) { x.color.a = v; });
}

TweenRef FillAmountTo(Image& i, float end, float d) {
    return Bind(
        i, end, d, [](Image& x) { return x.fillAmount; },
        [](Image& x, float v) { x.fillAmount = std::clamp(v, 0.0f, 1.0f); });
}

TweenRef ColorTo(Text& t, Color end, float d) {
    return Bind(
        t, end, d, [](Text& x) { return x.color; }, [](Text& x, Color v) { x.color = v; });
}

TweenRef FadeTo(Text& t, float end, float d) {
    return Bind(
        t, end, d, [](Text& x) { return x.color.a; }, [](Text& x, float v) { x.color.a = v; });
}

}  // namespace engine
