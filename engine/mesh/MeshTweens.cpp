#include "engine/mesh/MeshTweens.h"

#include <memory>

namespace engine {
namespace {

// Touches the renderer only while it lives.
MeshRenderer* Alive(const std::weak_ptr<Component>& w) {
    auto p = w.lock();
    return p && !p->IsDestroyed() ? static_cast<MeshRenderer*>(p.get()) : nullptr;
}

}  // namespace

TweenRef ColorTo(MeshRenderer& r, Color end, float d) {
    std::weak_ptr<Component> w = r.weak_from_this();
    return Tweens::To(std::function<Color()>([w] {
                          auto* x = Alive(w);
                          return x ? x->material().color : Color{};
                      }),
                      std::function<void(Color)>([w](Color c) {
                          if (auto* x = Alive(w)) x->material().color = c;
                      }),
                      end, d)
        .SetTarget(w);
}

TweenRef FadeTo(MeshRenderer& r, float end, float d) {
    std::weak_ptr<Component> w = r.weak_from_this();
    return Tweens::To(std::function<float()>([w] {
                          auto* x = Alive(w);
                          return x ? x->material().color.a : 0.0f;
                      }),
                      std::function<void(float)>([w](float a) {
                          if (auto* x = Alive(w)) x->material().color.a = a;
                      }),
                      end, d)
        .SetTarget(w);
}

}  // namespace engine
