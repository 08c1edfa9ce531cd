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

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace app {

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Key, Click };
    double time = 0;
    Kind kind = Kind::Down;
    float x = 0, y = 0;
    engine::Key key = engine::Key::A;
    std::string path;
    int line = 0;
};

struct ScriptError {
    int line = 0;
    std::string reason;
};

// Parses a whole script; on failure returns nothing and fills `error`.
std::optional<std::vector<ScriptEvent>> ParseInputScript(const std::string& text,
                                                         ScriptError& error);

// Feeds a parsed script to the engine, frame by frame.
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
