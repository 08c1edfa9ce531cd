#pragma once
// The UI of a frame as a flat list of things to draw, back to front, from the engine's UI
// objects: every active object under a Canvas, canvases with a higher sortingOrder above lower
// ones, then in hierarchy order (parents under children, earlier siblings under later ones) —
// the same order the pointer's hit test uses, so what is drawn on top is what takes a click.
//   - an Image is a rectangle of its colour; an image with a sprite is that sprite's picture
//     tinted by its colour (a sprite the atlas lacks: a rounded rectangle of the colour); a
//     filled one shows its fillAmount (clamped to 0..1) from the left, the picture cut, not
//     squeezed;
//   - a Text is its string centred in its rectangle at its font size;
//   - alpha is multiplied by the canvas groups above; a subtree at alpha 0 is skipped;
//   - an Image on a Button's object shows the button's state: lighter under the pointer,
//     darker while pressed there, faded when the button cannot be clicked (and then what lies
//     on it, its label and icon, fades with it).
// Rectangles are in screen pixels, origin bottom-left.

#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/ui/Canvas.h"

namespace engine {
class Button;
class SceneManager;
}  // namespace engine

namespace engine::render {

struct UiCommand {
    enum class Kind { Rect, RoundedRect, Sprite, Text };
    Kind kind = Kind::Rect;
    ScreenRect rect;
    Color color;
    SpriteUv uv;  // Sprite: the part of the atlas page to draw
    std::string text;
    int fontSize = 14;
};

// The button under the pointer is found during the same walk, by the pointer's own rules
// (engine::UI::ButtonAt), so the UI is not searched a second time for it.
struct UiPointer {
    bool over = false;   // the pointer is on the screen and may hover buttons
    float x = 0, y = 0;  // screen pixels, origin bottom-left
    bool held = false;   // the pointer is held down
};

// `sprites` null: no pictures (sprite images draw as rounded rectangles).
std::vector<UiCommand> LayoutUi(const SceneManager& scene, const UiPointer& pointer,
                                SpriteAtlas* sprites = nullptr);

// The colour an image on a button shows in its current state.
Color ButtonTint(Color base, bool interactable, bool hovered, bool pressed);

}  // namespace engine::render
