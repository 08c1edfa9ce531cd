#pragma once
// UI layout: canvases, rect transforms and canvas groups.
//
// A Canvas covers the whole screen (engine::Input::ScreenWidth × ScreenHeight pixels, origin
// bottom-left). A RectTransform places its object's rectangle inside the nearest ancestor
// that has a RectTransform or a Canvas (the screen when there is none), the usual way:
//   anchor box = parent rect spanned by anchorMin..anchorMax (fractions of the parent);
//   size       = anchor box size + sizeDelta;
//   the pivot (fraction of the own rect) sits at the anchor box point at `pivot`
//   + anchoredPosition.
// The object's Transform local scale (x, y) scales the rect about its pivot, and everything
// inside it. Rotation is ignored. Vectors are Vec3 with z unused.
// Objects without a RectTransform between two rects pass the outer rect through unchanged.

#include <cstdint>

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

namespace engine {

class GameObject;

// A screen rectangle in pixels: lower-left corner and size.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(float px, float py) const {
        return width > 0 && height > 0 && px >= x && px <= x + width && py >= y && py <= y + height;
    }
    Vec3 center() const { return {x + width * 0.5f, y + height * 0.5f, 0}; }
};

class Canvas final : public ComponentOf<Canvas> {
  public:
    static constexpr const char* kTypeName = "Canvas";

    // Canvases with a higher order draw, and take the pointer, above lower ones.
    std::int32_t sortingOrder = 0;

    void Reflect(Fields& f) override { f.Field("sortingOrder", sortingOrder); }
};

class RectTransform final : public ComponentOf<RectTransform> {
  public:
    static constexpr const char* kTypeName = "RectTransform";

    Vec3 anchorMin{0.5f, 0.5f, 0};
    Vec3 anchorMax{0.5f, 0.5f, 0};
    Vec3 pivot{0.5f, 0.5f, 0};
    Vec3 anchoredPosition{};
    Vec3 sizeDelta{100, 100, 0};

    void Reflect(Fields& f) override;

    // The rectangle on screen, in pixels.
    ScreenRect screenRect() const;
    // The rectangle's size in its own (unscaled) units.
    Vec3 rectSize() const;
};

// Fades and gates a whole subtree. Groups multiply their alpha down the hierarchy; a subtree is
// interactable (and blocks the pointer) only when every group above it says so. A subtree whose
// alpha comes to 0 is invisible and takes no pointer input at all.
class CanvasGroup final : public ComponentOf<CanvasGroup> {
  public:
    static constexpr const char* kTypeName = "CanvasGroup";

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    void Reflect(Fields& f) override {
        f.Field("alpha", alpha);
        f.Field("interactable", interactable);
        f.Field("blocksRaycasts", blocksRaycasts);
    }

    // The product of the alphas of the live groups on `object` and its ancestors.
    static float EffectiveAlpha(const GameObject& object);
};

}  // namespace engine
