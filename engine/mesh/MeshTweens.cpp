/*
 * Gives TweenOn a getter and a setter that reach the material through the renderer passed in,
 * capturing nothing.
 */
#include "engine/mesh/MeshTweens.h"

#include "engine/tween/TweenBinder.h"

namespace engine {

// Sets alpha too, so it competes with a FadeTo running on the same renderer.
TweenRef ColorTo(MeshRenderer& r, Color end, float d) {
    return TweenOn(
        r, end, d, [](MeshRenderer& x) { return x.material().color; },
        [](MeshRenderer& x, Color c) { x.material().color = c; });
}

TweenRef FadeTo(MeshRenderer& r, float end, float d) {
    return TweenOn(
        r, end, d, [](MeshRenderer& x) { return x.material().color.a; },
        [](MeshRenderer& x, float a) { x.material().color.a = a; });
}

}  // namespace engine
