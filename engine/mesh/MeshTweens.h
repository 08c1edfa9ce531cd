#pragma once
// Tween helpers for a mesh renderer's material; each binds the tween to the renderer, so it
// dies with it.

#include "engine/mesh/MeshRenderer.h"
#include "engine/tween/Tween.h"

namespace engine {

TweenRef ColorTo(MeshRenderer& renderer, Color end, float duration);
// Only the alpha of the material colour.
TweenRef FadeTo(MeshRenderer& renderer, float alphaEnd, float duration);

}  // namespace engine
