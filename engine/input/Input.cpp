/*
 * Holds one shared snapshot of pointer and keys that the queries read until the next frame
 * replaces it. BeginFrame must run once per frame before game code asks, otherwise presses and
 * releases from the last frame are reported again. The screen size is kept apart from the snapshot
 * and survives a reset.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace engine {
namespace {
struct InputState {
    std::shared_ptr<InputSource> source;
    InputFrame frame;
    int width = 1280, height = 720;
};
InputState& State() {
    static InputState s;
    return s;
}
bool Has(const std::vector<Key>& v, Key k) {
    return std::find(v.begin(), v.end(), k) != v.end();
}
}  // namespace

void Input::SetSource(std::shared_ptr<InputSource> source) {
    State().source = std::move(source);
}
void Input::SetScreenSize(int w, int h) {
    State().width = w;
    State().height = h;
}

void Input::Reset() {
    State().frame = InputFrame{};
}

void Input::BeginFrame(double t) {
    auto& s = State();
    if (s.source) {
        // The source's answer replaces the whole frame, including anything put there by SetFrame.
        s.frame = s.source->Poll(t);
    } else {
        // No source: keep the held state, clear the edges.
        InputFrame next;
        next.pointerHeld = s.frame.pointerHeld;
        next.x = s.frame.x;
        next.y = s.frame.y;
        next.keysHeld = s.frame.keysHeld;
        // Clicks and the quit request are dropped too, since next starts from its defaults.
        s.frame = next;
    }
}

void Input::SetFrame(const InputFrame& f) {
    State().frame = f;
}
// Only button 0 exists here; other numbers report false.
bool Input::GetMouseButtonDown(int b) {
    return b == 0 && State().frame.pointerDown;
}
bool Input::GetMouseButtonUp(int b) {
    return b == 0 && State().frame.pointerUp;
}
bool Input::GetMouseButton(int b) {
    return b == 0 && State().frame.pointerHeld;
}
Vec3 Input::MousePosition() {
    return {State().frame.x, State().frame.y, 0};
}
bool Input::GetKeyDown(Key k) {
    return Has(State().frame.keysDown, k);
}
bool Input::GetKey(Key k) {
    return Has(State().frame.keysHeld, k);
}
int Input::ScreenWidth() {
    return State().width;
}
int Input::ScreenHeight() {
    return State().height;
}
// The reference stays valid, but its contents change with the next frame, so copy what must last.
const InputFrame& Input::Frame() {
    return State().frame;
}

}  // namespace engine
