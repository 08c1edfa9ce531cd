#pragma once
// Turns the window's pointer and key events into the engine's input frames and merges them with
// the run's own input (a script or the autoplay bot): either may press, and the pointer position
// comes from whichever is using the pointer this frame.

#include <memory>
#include <set>

#include "engine/input/Input.h"

union SDL_Event;

namespace app {

class WindowInput {
  public:
    // Screen height (pixels) for the flip to origin bottom-left; `pixelScale` maps window
    // coordinates to drawable pixels.
    void OnEvent(const SDL_Event& event, int screenHeight, float pixelScale);
    // This frame's state; presses and releases are cleared for the next frame.
    engine::InputFrame Take();

  private:
    engine::InputFrame frame_;
    std::set<engine::Key> held_;
};

engine::InputFrame MergeInput(const engine::InputFrame& window, engine::InputFrame inner);

// An input source that polls the run's source and adds what the window saw.
class MergedInputSource final : public engine::InputSource {
  public:
    MergedInputSource(std::shared_ptr<engine::InputSource> inner, WindowInput& window)
        : inner_(std::move(inner)), window_(window) {}
    engine::InputFrame Poll(double timeAfterAdvance) override {
        return MergeInput(window_.Take(), inner_->Poll(timeAfterAdvance));
    }

  private:
    std::shared_ptr<engine::InputSource> inner_;
    WindowInput& window_;
};

}  // namespace app
