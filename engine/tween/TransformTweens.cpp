#include "engine/tween/TransformTweens.h"

#include "engine/scene/GameObject.h"

namespace engine {
namespace {
// Tweens hold the transform weakly and touch it only while it lives.
std::weak_ptr<Component> Weak(Transform& t) {
    return t.weak_from_this();
}

template <class F>
auto WithTransform(std::weak_ptr<Component> w, F f) {
    return [w, f](auto v) {
        if (auto c = w.lock()) f(static_cast<Transform&>(*c), v);
    };
}
}  // namespace

TweenRef MoveTo(Transform& t, Vec3 end, float d) {
    auto w = Weak(t);
    return Tweens::To(std::function<Vec3()>([w] {
                          auto c = w.lock();
                          return c ? static_cast<Transform&>(*c).position() : Vec3{};
                      }),
                      std::function<void(Vec3)>(
                          WithTransform(w, [](Transform& x, Vec3 v) { x.SetPosition(v); })),
                      end, d)
        .SetTarget(t);
}

TweenRef LocalMoveTo(Transform& t, Vec3 end, float d) {
    auto w = Weak(t);
    return Tweens::To(std::function<Vec3()>([w] {
                          auto c = w.lock();
                          return c ? static_cast<Transform&>(*c).localPosition() : Vec3{};
                      }),
                      std::function<void(Vec3)>(
                          WithTransform(w, [](Transform& x, Vec3 v) { x.SetLocalPosition(v); })),
                      end, d)
        .SetTarget(t);
}

TweenRef RotateTo(Transform& t, Quat end, float d) {
    auto w = Weak(t);
    return Tweens::To(std::function<Quat()>([w] {
                          auto c = w.lock();
                          return c ? static_cast<Transform&>(*c).rotation() : Quat{};
                      }),
                      std::function<void(Quat)>(
                          WithTransform(w, [](Transform& x, Quat v) { x.SetRotation(v); })),
                      end, d)
        .SetTarget(t);
}

TweenRef RotateTo(Transform& t, Vec3 euler, float d) {
    return RotateTo(t, Quat::Euler(euler), d);
}

TweenRef LocalRotateTo(Transform& t, Vec3 euler, float d) {
    auto w = Weak(t);
    return Tweens::To(std::function<Quat()>([w] {
                          auto c = w.lock();
                          return c ? static_cast<Transform&>(*c).localRotation() : Quat{};
                      }),
                      std::function<void(Quat)>(
                          WithTransform(w, [](Transform& x, Quat v) { x.SetLocalRotation(v); })),
                      Quat::Euler(euler), d)
        .SetTarget(t);
}

TweenRef LookAt(Transform& t, Vec3 point, float d) {
    Vec3 dir = point - t.position();
    if (dir.SqrLength() < 1e-12f) return RotateTo(t, t.rotation(), d);
    return RotateTo(t, Quat::LookRotation(dir, Vec3::Up()), d);
}

TweenRef ScaleTo(Transform& t, Vec3 end, float d) {
    auto w = Weak(t);
    return Tweens::To(std::function<Vec3()>([w] {
                          auto c = w.lock();
                          return c ? static_cast<Transform&>(*c).localScale() : Vec3{};
                      }),
                      std::function<void(Vec3)>(
                          WithTransform(w, [](Transform& x, Vec3 v) { x.SetLocalScale(v); })),
                      end, d)
        .SetTarget(t);
}

TweenRef ScaleTo(Transform& t, float s, float d) {
    return ScaleTo(t, Vec3{s, s, s}, d);
}

}  // namespace engine
