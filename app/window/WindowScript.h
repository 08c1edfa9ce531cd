#pragma once
// Plays an input script's window lines in a windowed run. Each becomes the SDL events a
// player's hand would give, pushed into the window's queue so that they take the path of real
// input: a key goes down and up; a click moves the pointer onto a pause-screen button, presses
// and releases it there (three frames). One line a frame; a wait line holds the next one back
// for its count of frames. Lines play when the game time reaches theirs; while the game is
// paused its time stands still, so the lines due by then play on, frame by frame.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "engine/ui/Canvas.h"

struct SDL_Window;

namespace app {

class WindowScript {
  public:
    struct Window {
        SDL_Window* sdl = nullptr;
        float pixelScale = 1;  // drawable pixels per window unit
        bool paused = false;
        // The pause screen's button ("Resume", "Quit") in drawable pixels, origin top-left.
        std::function<std::optional<engine::ScreenRect>(const std::string&)> button;
    };

    explicit WindowScript(std::vector<ScriptEvent> lines);

    // Before the frame's window events are pumped, paused frames too.
    void Frame(double gameTime, const Window& window);
    bool Finished() const { return next_ >= lines_.size(); }

  private:
    void Start(const ScriptEvent& e, const Window& w);
    void Continue(const Window& w);

    std::vector<ScriptEvent> lines_;
    std::size_t next_ = 0;
    const ScriptEvent* current_ = nullptr;  // a line that takes more than one frame
    int step_ = 0;
    int waitLeft_ = 0;
    int clickX_ = 0, clickY_ = 0;
    bool toldStuck_ = false;
};

}  // namespace app
