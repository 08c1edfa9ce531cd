/*
 * Works out where UI rectangles land on screen by recursing up the object hierarchy. FrameOf and
 * ParentFrame call each other until a Canvas or the root yields the screen frame, then each level
 * adds its anchors, pivot and scale on the way back. Nothing is cached, so every query walks the
 * ancestors again.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

// A rectangle in an object's local units and the map from those units to screen pixels
// (screen = origin + scale * local).
struct Frame {
    float rx = 0, ry = 0, rw = 0, rh = 0;
    float ox = 0, oy = 0, sx = 1, sy = 1;
};

Frame ScreenFrame() {
    return {0,
            0,
            static_cast<float>(Input::ScreenWidth()),
            static_cast<float>(Input::ScreenHeight()),
            0,
            0,
            1,
            1};
}

Frame FrameOf(const GameObject& g);

Frame ParentFrame(const GameObject& g) {
    Transform* p = g.transform().parent();
    return p ? FrameOf(p->gameObject()) : ScreenFrame();
}

// A Canvas wins over a RectTransform on the same object. An object with neither hands on its
// parent's frame, so its own scale has no effect.
Frame FrameOf(const GameObject& g) {
    if (g.GetComponent<Canvas>()) return ScreenFrame();
    auto* rt = g.GetComponent<RectTransform>();
    if (!rt) return ParentFrame(g);
    Frame p = ParentFrame(g);
    float aMinX = p.rx + rt->anchorMin.x * p.rw, aMaxX = p.rx + rt->anchorMax.x * p.rw;
    float aMinY = p.ry + rt->anchorMin.y * p.rh, aMaxY = p.ry + rt->anchorMax.y * p.rh;
    float w = (aMaxX - aMinX) + rt->sizeDelta.x;
    float h = (aMaxY - aMinY) + rt->sizeDelta.y;
    // With an 800-wide parent and the default anchors, pivot and size, both anchors fall at 400,
    // so w is 100, pivotX 400 and rx -50; unscaled, the rect covers 350 to 450.
    float pivotX = aMinX + (aMaxX - aMinX) * rt->pivot.x + rt->anchoredPosition.x;
    float pivotY = aMinY + (aMaxY - aMinY) * rt->pivot.y + rt->anchoredPosition.y;
    Vec3 scale = g.transform().localScale();
    Frame f;
    f.rx = -w * rt->pivot.x;
    f.ry = -h * rt->pivot.y;
    f.rw = w;
    f.rh = h;
    f.ox = p.ox + p.sx * pivotX;
    f.oy = p.oy + p.sy * pivotY;
    f.sx = p.sx * scale.x;
    f.sy = p.sy * scale.y;
    return f;
}

}  // namespace

void RectTransform::Reflect(Fields& f) {
    f.Field("anchorMin", anchorMin);
    f.Field("anchorMax", anchorMax);
    f.Field("pivot", pivot);
    f.Field("anchoredPosition", anchoredPosition);
    f.Field("sizeDelta", sizeDelta);
}

ScreenRect RectTransform::screenRect() const {
    Frame f = FrameOf(gameObject());
    // A negative scale swaps the two edges, hence the min and abs below.
    float x0 = f.ox + f.sx * f.rx, x1 = f.ox + f.sx * (f.rx + f.rw);
    float y0 = f.oy + f.sy * f.ry, y1 = f.oy + f.sy * (f.ry + f.rh);
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

Vec3 RectTransform::rectSize() const {
    Frame f = FrameOf(gameObject());
    return {f.rw, f.rh, 0};
}

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float a = 1.0f;
    for (const GameObject* g = &object; g;) {
        // Disabled groups are skipped, and several groups on one object all multiply in.
        for (auto* cg : g->GetComponents<CanvasGroup>())
            if (cg->enabled()) a *= cg->alpha;
        Transform* p = g->transform().parent();
        g = p ? &p->gameObject() : nullptr;
    }
    return a;
}

}  // namespace engine
