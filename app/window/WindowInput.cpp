/*
 * Collects SDL events into one pending input frame and joins that frame with input from another
 * source. OnEvent may run many times between two calls of Take: presses pile up in the frame,
 * while held keys live in a separate set that Take copies out. Take then clears just the one-frame
 * marks, so the position and the held state carry over.
 */
#include "app/window/WindowInput.h"

#include <SDL.h>

#include <algorithm>

namespace app {
namespace {
// Returns false and leaves `key` unset for other keys, so callers must test the result before
// reading it.
bool KeyOf(SDL_Keycode code, engine::Key& key) {
    switch (code) {
        case SDLK_a:
            key = engine::Key::A;
            return true;
        case SDLK_d:
            key = engine::Key::D;
            return true;
        case SDLK_SPACE:
            key = engine::Key::Space;
            return true;
        default:
            return false;
    }
}
}  // namespace

void WindowInput::OnEvent(const SDL_Event& e, int screenHeight, float pixelScale) {
    auto place = [&](int x, int y) {
        frame_.x = static_cast<float>(x) * pixelScale;
        // SDL counts y from the top in window units: at height 1440 and scale 2, y = 100 becomes
        // 1440 - 200 = 1240.
        frame_.y = static_cast<float>(screenHeight) - static_cast<float>(y) * pixelScale;
    };
    engine::Key key;
    switch (e.type) {
        case SDL_MOUSEMOTION:
            place(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            place(e.button.x, e.button.y);
            frame_.pointerDown = true;
            frame_.pointerHeld = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            place(e.button.x, e.button.y);
            frame_.pointerUp = true;
            frame_.pointerHeld = false;
            break;
        case SDL_KEYDOWN:
            // Auto-repeat would otherwise report a held key as a fresh press over and over.
            if (e.key.repeat || !KeyOf(e.key.keysym.sym, key)) break;
            frame_.keysDown.push_back(key);
            held_.insert(key);
            break;
        case SDL_KEYUP:
            if (KeyOf(e.key.keysym.sym, key)) held_.erase(key);
            break;
        default:
            break;
    }
}

engine::InputFrame WindowInput::Take() {
    engine::InputFrame out = frame_;
    out.keysHeld.assign(held_.begin(), held_.end());
    frame_.pointerDown = frame_.pointerUp = false;
    frame_.keysDown.clear();
    return out;
}

engine::InputFrame MergeInput(const engine::InputFrame& window, engine::InputFrame inner) {
    bool innerPointer = inner.pointerDown || inner.pointerUp || inner.pointerHeld;
    bool windowPointer = window.pointerDown || window.pointerUp || window.pointerHeld;
    // The inner position survives only when the inner source uses the pointer and the window does
    // not; with both or neither active, the window's wins.
    if (!innerPointer || windowPointer) {
        inner.x = window.x;
        inner.y = window.y;
    }
    inner.pointerDown = inner.pointerDown || window.pointerDown;
    inner.pointerUp = inner.pointerUp || window.pointerUp;
    inner.pointerHeld = inner.pointerHeld || window.pointerHeld;
    // A key that both sources report is listed once.
    for (auto k : window.keysDown)
        if (std::find(inner.keysDown.begin(), inner.keysDown.end(), k) == inner.keysDown.end())
            inner.keysDown.push_back(k);
    for (auto k : window.keysHeld)
        if (std::find(inner.keysHeld.begin(), inner.keysHeld.end(), k) == inner.keysHeld.end())
            inner.keysHeld.push_back(k);
    inner.quit = inner.quit || window.quit;
    return inner;
}

}  // namespace app
