#pragma once
// The one way a tween helper binds a tween to a component: the getter and setter touch the
// component only while its object lives, and the tween is bound to it (SetTarget), so a tween
// whose target's object is destroyed dies silently — no more steps, no completion — even while
// some code still holds the component. Every helper (transforms, UI widgets, meshes) uses it.
//
//   TweenRef FadeTo(CanvasGroup& g, float end, float d) {
//       return TweenOn(g, end, d, [](CanvasGroup& x) { return x.alpha; },
//                      [](CanvasGroup& x, float v) { x.alpha = v; });
//   }

#include <functional>
#include <memory>

#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace engine {

template <class C, class V, class Get, class Set>
TweenRef TweenOn(C& target, V end, float duration, Get get, Set set) {
    std::weak_ptr<Component> w = target.weak_from_this();
    auto alive = [w]() -> C* {
        auto p = w.lock();
        return p && !p->IsDestroyed() ? static_cast<C*>(p.get()) : nullptr;
    };
    return Tweens::To(std::function<V()>([alive, get] {
                          C* x = alive();
                          return x ? V(get(*x)) : V{};
                      }),
                      std::function<void(V)>([alive, set](V v) {
                          if (C* x = alive()) set(*x, v);
                      }),
                      end, duration)
        .SetTarget(target);
}

}  // namespace engine
