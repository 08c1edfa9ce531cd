/*
 * Works as a small state machine stepped once per Frame call: a pending wait comes first, then an
 * unfinished click, then the next line whose time has come. Start performs a line or opens a
 * click, and Continue finishes the click over the two calls that follow. Keys and buttons go
 * through SDL's queue, so Frame has to run before the queue is read for them to count in the same
 * frame.
 */
#include "app/window/WindowScript.h"

#include <SDL.h>

#include <cmath>

#include "engine/capture/Capture.h"
#include "engine/log/Log.h"

namespace app {
namespace {

std::string Where(const ScriptEvent& e) {
    return "input script line " + std::to_string(e.line) + ": ";
}

void PushKey(SDL_Window* w, SDL_Keycode key, SDL_Scancode code) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        // The zeroed fields include `repeat`, so the key counts as a fresh press. SDL_PushEvent
        // copies the event, so a local will do.
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(w);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
}

void PushButton(SDL_Window* w, Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(w);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

}  // namespace

WindowScript::WindowScript(std::vector<ScriptEvent> lines) : lines_(std::move(lines)) {}

void WindowScript::Frame(double gameTime, const Window& w) {
    // A wait of 3 set in frame 10 holds back frames 11 to 13; the next line can play in frame 14.
    if (waitLeft_ > 0) {
        --waitLeft_;
        return;
    }
    if (current_) {
        Continue(w);
        return;
    }
    if (Finished()) return;
    const ScriptEvent& e = lines_[next_];
    // The tolerance keeps a tiny rounding difference from delaying a line by a frame.
    if (e.time > gameTime + 1e-9) {
        if (w.paused && !toldStuck_) {
            toldStuck_ = true;
            engine::Log::Warning(Where(e) +
                                 "waits for a game time that stands still while the game is "
                                 "paused; give it the time of the pause");
        }
        return;
    }
    // For the last line Finished turns true here, though its click or wait may still be running.
    ++next_;
    toldStuck_ = false;
    Start(e, w);
}

void WindowScript::Start(const ScriptEvent& e, const Window& w) {
    const WindowLine& line = e.window;
    switch (line.kind) {
        case WindowLine::Kind::Key:
            if (line.name == "F1")
                PushKey(w.sdl, SDLK_F1, SDL_SCANCODE_F1);
            else
                PushKey(w.sdl, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
            break;
        case WindowLine::Kind::Shot:
            engine::Capture::Screenshot(line.name);
            break;
        case WindowLine::Kind::Wait:
            waitLeft_ = line.frames;
            break;
        case WindowLine::Kind::Click: {
            auto rect = w.paused && w.button ? w.button(line.name) : std::nullopt;
            if (!rect) {
                engine::Log::Warning(Where(e) + "window click " + line.name +
                                     ": the pause screen is not showing; nothing clicked");
                break;
            }
            // The pointer goes onto the button first, as a hand's would.
            engine::Vec3 c = rect->center();
            // The rectangle is in drawable pixels and SDL wants window units: a centre at 640 with
            // scale 2 warps to 320. The point is stored so that press and release hit the same
            // spot.
            clickX_ = static_cast<int>(std::lround(c.x / w.pixelScale));
            clickY_ = static_cast<int>(std::lround(c.y / w.pixelScale));
            SDL_WarpMouseInWindow(w.sdl, clickX_, clickY_);
            // Points into `lines_`, which does not change after construction, so it stays valid
            // between frames.
            current_ = &e;
            step_ = 1;
            break;
        }
    }
}

void WindowScript::Continue(const Window& w) {
    if (step_ == 1) {
        PushButton(w.sdl, SDL_MOUSEBUTTONDOWN, clickX_, clickY_);
        step_ = 2;
    } else {
        PushButton(w.sdl, SDL_MOUSEBUTTONUP, clickX_, clickY_);
        current_ = nullptr;
        step_ = 0;
    }
}

}  // namespace app
