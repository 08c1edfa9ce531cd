#pragma once
// Timed input scripts for headless runs, one event per line; `#` starts a comment; times are
// seconds of game time since the program started (they do not reset on scene reload), in
// order (events at the same time happen in file order); a byte-order mark at the start is
// skipped:
//   0.50 down 640 360     pointer pressed at x=640, y=360 (pixels, origin bottom-left)
//   0.60 move 700 380     pointer moved while held
//   2.00 up               pointer released
//   3.00 key A            key A goes down this frame
//   4.00 click Canvas/WinScreen/ContinueButton   click the button at that scene path
// Window lines act on the window rather than the game, as a player's hand at the window would
// (a windowed run plays them as real window events, one line a frame, paused frames too):
//   5.00 window key Escape    the Esc key (pause; again: resume); also `window key F1`
//   5.00 window click Quit    a click on the pause screen's Quit (or Resume) button
//   5.00 window shot p.png    a screenshot of the next frame drawn, into the user folder
//   5.00 window wait 10       let 10 frames be drawn before the next window line

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace app {

struct WindowLine {
    enum class Kind { Key, Click, Shot, Wait };
    Kind kind = Kind::Key;
    std::string name;  // Key: "Escape" or "F1"; Click: "Resume" or "Quit"; Shot: a file name
    int frames = 0;    // Wait
};

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Key, Click, Window };
    double time = 0;
    Kind kind = Kind::Down;
    float x = 0, y = 0;
    engine::Key key = engine::Key::A;
    std::string path;
    WindowLine window;
    int line = 0;
};

struct ScriptError {
    int line = 0;
    std::string reason;
};

// Parses a whole script; on failure returns nothing and fills `error`.
std::optional<std::vector<ScriptEvent>> ParseInputScript(const std::string& text,
                                                         ScriptError& error);

// The window lines of a script, in order.
std::vector<ScriptEvent> WindowLines(const std::vector<ScriptEvent>& events);

// Feeds a parsed script to the engine, frame by frame (window lines are not the game's).
class ScriptInputSource final : public engine::InputSource {
  public:
    explicit ScriptInputSource(std::vector<ScriptEvent> events);
    engine::InputFrame Poll(double timeAfterAdvance) override;
    bool Finished() const { return next_ >= events_.size(); }

  private:
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
    bool held_ = false;
    float x_ = 0, y_ = 0;
};

}  // namespace app
