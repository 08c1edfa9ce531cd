/*
 * Each helper passes TweenOn an end value with a getter and a setter on the transform. The world
 * versions use the world placement, so their goal stays put when the parent moves; the local ones
 * travel with the parent.
 */
#include "engine/tween/TransformTweens.h"

#include "engine/scene/GameObject.h"
#include "engine/tween/TweenBinder.h"

namespace engine {

TweenRef MoveTo(Transform& t, Vec3 end, float d) {
    return TweenOn(
        t, end, d, [](Transform& x) { return x.position(); },
        [](Transform& x, Vec3 v) { x.SetPosition(v); });
}

TweenRef LocalMoveTo(Transform& t, Vec3 end, float d) {
    return TweenOn(
        t, end, d, [](Transform& x) { return x.localPosition(); },
        [](Transform& x, Vec3 v) { x.SetLocalPosition(v); });
}

TweenRef RotateTo(Transform& t, Quat end, float d) {
    return TweenOn(
        t, end, d, [](Transform& x) { return x.rotation(); },
        [](Transform& x, Quat v) { x.SetRotation(v); });
}

TweenRef RotateTo(Transform& t, Vec3 euler, float d) {
    // Tweened as one rotation, not as three angles, so an end of 370 degrees is reached as 10.
    return RotateTo(t, Quat::Euler(euler), d);
}

TweenRef LocalRotateTo(Transform& t, Vec3 euler, float d) {
    return TweenOn(
        t, Quat::Euler(euler), d, [](Transform& x) { return x.localRotation(); },
        [](Transform& x, Quat v) { x.SetLocalRotation(v); });
}

TweenRef LookAt(Transform& t, Vec3 point, float d) {
    Vec3 dir = point - t.position();
    // Closer than about 1e-6 there is no direction to face; a tween to the present rotation keeps
    // the duration and callbacks working.
    if (dir.SqrLength() < 1e-12f) return RotateTo(t, t.rotation(), d);
    return RotateTo(t, Quat::LookRotation(dir, Vec3::Up()), d);
}

TweenRef ScaleTo(Transform& t, Vec3 end, float d) {
    return TweenOn(
        t, end, d, [](Transform& x) { return x.localScale(); },
        [](Transform& x, Vec3 v) { x.SetLocalScale(v); });
}

TweenRef ScaleTo(Transform& t, float s, float d) {
    return ScaleTo(t, Vec3{s, s, s}, d);
}

}  // namespace engine
