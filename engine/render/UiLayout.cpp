/*
 * Walks the object tree depth first, handing opacity, sorting order and canvas membership down to
 * the children, and collects draw commands in the order visited. The same walk finds the topmost
 * object under the pointer. Images on buttons keep their plain colour until the walk ends, since a
 * later object may still take the pointer; LayoutUi then tints them and sorts all commands by
 * canvas order.
 */
#include "engine/render/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Scene.h"
#include "engine/ui/UI.h"
#include "engine/ui/Widgets.h"

namespace engine::render {
namespace {

constexpr float kDisabledAlpha = 0.5f;

struct Entry {
    std::int32_t order;
    UiCommand command;
    // An image on a button: tinted once the hovered button is known.
    const Button* button = nullptr;
    // Inherited opacity, used just for button images; other entries have it multiplied into their
    // colour already.
    float alpha = 1.0f;
};

struct Walker {
    const UiPointer& pointer;
    SpriteAtlas* sprites;
    std::vector<Entry> entries;
    // The topmost pointer target so far (the pointer's own rules: see engine::UI::ButtonAt).
    GameObject* hit = nullptr;
    std::int32_t hitOrder = 0;

    // The inherited values are passed by copy, so what an object changes reaches its own subtree
    // and not its siblings.
    void Visit(GameObject& g, float alpha, std::int32_t order, bool inCanvas, bool blocks) {
        if (!g.activeSelf()) return;
        for (auto* cg : g.GetComponents<CanvasGroup>())
            if (cg->enabled()) {
                alpha *= cg->alpha;
                // Once a group lets the pointer through, no group below it can block again.
                blocks = blocks && cg->blocksRaycasts;
            }
        if (alpha <= 0.0f) return;
        if (auto* c = g.GetComponent<Canvas>()) {
            if (!c->enabled()) return;
            // A nested canvas replaces the inherited order; the two are not added.
            order = c->sortingOrder;
            inCanvas = true;
        }
        auto* rt = g.GetComponent<RectTransform>();
        // With equal orders the later object wins, as it is also drawn later.
        if (pointer.over && blocks && rt && (!hit || order >= hitOrder) &&
            rt->screenRect().Contains(pointer.x, pointer.y) && UI::IsPointerTarget(g)) {
            hit = &g;
            hitOrder = order;
        }
        // Must come before the fade below: ButtonTint already halves a disabled button's image,
        // and fading it here too would leave a quarter.
        if (inCanvas && rt) Draw(g, *rt, alpha, order);
        // A button that cannot be clicked fades its label and icon with its own image.
        for (auto* b : g.GetComponents<Button>())
            if (b->enabled() && !b->IsInteractable()) {
                alpha *= kDisabledAlpha;
                // Several disabled buttons on one object fade its children once.
                break;
            }
        for (const auto& child : g.transform().Children())
            Visit(*child, alpha, order, inCanvas, blocks);
    }

    // Images are queued before texts, so at equal order an object's text lies over its own image.
    void Draw(const GameObject& g, const RectTransform& rt, float alpha, std::int32_t order) {
        ScreenRect rect = rt.screenRect();
        const Button* button = nullptr;
        for (auto* b : g.GetComponents<Button>())
            if (b->enabled()) button = b;
        for (auto* image : g.GetComponents<Image>()) {
            if (!image->enabled()) continue;
            UiCommand c;
            c.kind = UiCommand::Kind::Rect;
            if (!image->sprite.empty()) {
                const SpriteUv* uv = sprites ? sprites->Find(image->sprite) : nullptr;
                c.kind = uv ? UiCommand::Kind::Sprite : UiCommand::Kind::RoundedRect;
                if (uv) c.uv = *uv;
            }
            c.rect = rect;
            if (image->type == ImageType::Filled) {
                float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
                // Width and texture range shrink together from the left: at fill 0.25 a 200-pixel
                // image becomes 50 wide, and u from 0.2 to 0.6 becomes 0.2 to 0.3.
                c.rect.width *= fill;
                c.uv.u1 = c.uv.u0 + (c.uv.u1 - c.uv.u0) * fill;
            }
            c.color = image->color;
            if (button) {
                // Whether hovered or not, the tint keeps the alpha, so the test below holds.
                Color idle = ButtonTint(c.color, button->IsInteractable(), false, false);
                if (c.rect.width > 0 && c.rect.height > 0 && idle.a * alpha > 0)
                    entries.push_back({order, std::move(c), button, alpha});
                continue;
            }
            c.color.a *= alpha;
            if (c.rect.width > 0 && c.rect.height > 0 && c.color.a > 0)
                entries.push_back({order, std::move(c)});
        }
        for (auto* text : g.GetComponents<Text>()) {
            if (!text->enabled() || text->text.empty()) continue;
            UiCommand c;
            c.kind = UiCommand::Kind::Text;
            c.rect = rect;
            c.color = text->color;
            c.color.a *= alpha;
            c.text = text->text;
            // Labels scale with their rectangle (a countdown pulses by its scale and is hidden
            // by a zero one).
            float unscaled = rt.rectSize().y;
            // A rectangle 30 high on screen and 20 unscaled gives 1.5, so font size 14 becomes 21.
            float scale = unscaled > 0 ? rect.height / unscaled : 1.0f;
            c.fontSize = std::max(1, static_cast<int>(std::lround(text->fontSize * scale)));
            if (c.color.a > 0 && rect.width > 0 && rect.height > 0)
                entries.push_back({order, std::move(c)});
        }
    }
};

}  // namespace

// A disabled button ignores the pointer, and pressed wins over hovered. `pressed` is not checked
// against `hovered`, so the caller must pass it just for the button under the pointer.
Color ButtonTint(Color base, bool interactable, bool hovered, bool pressed) {
    auto scale = [&](float f) {
        base.r = std::min(1.0f, base.r * f);
        base.g = std::min(1.0f, base.g * f);
        base.b = std::min(1.0f, base.b * f);
    };
    if (!interactable) {
        scale(0.8f);
        base.a *= kDisabledAlpha;
    } else if (pressed) {
        scale(0.7f);
    } else if (hovered) {
        // Lighten towards white so that dark buttons change visibly too.
        base = Color{base.r + (1 - base.r) * 0.25f, base.g + (1 - base.g) * 0.25f,
                     base.b + (1 - base.b) * 0.25f, base.a};
    }
    return base;
}

std::vector<UiCommand> LayoutUi(const SceneManager& scene, const UiPointer& pointer,
                                SpriteAtlas* sprites) {
    Walker w{pointer, sprites, {}};
    // Roots start opaque, at order 0, outside a canvas and open to the pointer.
    for (const auto& root : scene.Roots()) w.Visit(*root, 1.0f, 0, false, true);
    const Button* hovered = UI::ButtonOf(w.hit);
    for (auto& e : w.entries) {
        if (!e.button) continue;
        bool over = e.button == hovered;
        e.command.color =
            ButtonTint(e.command.color, e.button->IsInteractable(), over, over && pointer.held);
        // Applied after the tint, which leaves the same alpha that Draw tested before queuing the
        // image.
        e.command.color.a *= e.alpha;
    }
    // Must be stable: entries of equal order keep the walk's order, which puts children over
    // parents.
    std::stable_sort(w.entries.begin(), w.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    std::vector<UiCommand> out;
    out.reserve(w.entries.size());
    for (auto& e : w.entries) out.push_back(std::move(e.command));
    return out;
}

}  // namespace engine::render
