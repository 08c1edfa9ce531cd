#pragma once
// Tween helpers for transforms; each binds the tween to the transform (TweenBinder.h), so it
// dies silently with its object.

#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"

namespace engine {

TweenRef MoveTo(Transform& t, Vec3 worldEnd, float duration);
TweenRef LocalMoveTo(Transform& t, Vec3 localEnd, float duration);
// The shortest way to the rotation given by world Euler angles.
TweenRef RotateTo(Transform& t, Vec3 eulerEnd, float duration);
TweenRef LocalRotateTo(Transform& t, Vec3 eulerEnd, float duration);
TweenRef RotateTo(Transform& t, Quat end, float duration);
// Turns to look at a point (up stays world up).
TweenRef LookAt(Transform& t, Vec3 point, float duration);
TweenRef ScaleTo(Transform& t, Vec3 end, float duration);
TweenRef ScaleTo(Transform& t, float uniformEnd, float duration);

}  // namespace engine
