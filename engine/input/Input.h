#pragma once
// Pointer and keyboard state for the current frame, fed by a pluggable InputSource.
// Positions are in pixels, origin bottom-left, y up.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vec3.h"

namespace engine {

enum class Key { A, D, Escape, Space, Count };

// What a source reports for one frame. Sources are polled once per frame, before time advances.
struct InputFrame {
    bool pointerDown = false;   // pressed this frame
    bool pointerUp = false;     // released this frame
    bool pointerHeld = false;   // held at the end of the frame
    float x = 0, y = 0;         // pointer position
    std::vector<Key> keysDown;  // went down this frame
    std::vector<Key> keysHeld;  // held at the end of the frame
    // Buttons to click this frame by scene path (scripted input); resolved by the UI service.
    std::vector<std::string> clicks;
    bool quit = false;  // the window asked to close
};

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Called once per frame with the game time the frame will have after it advances.
    virtual InputFrame Poll(double timeAfterAdvance) = 0;
};

class Input {
  public:
    static void SetSource(std::shared_ptr<InputSource> source);
    static void SetScreenSize(int width, int height);
    // Engine use: polls the source for the coming frame.
    static void BeginFrame(double timeAfterAdvance);
    // Tests and tools: replace this frame's state directly.
    static void SetFrame(const InputFrame& frame);
    // Engine reset: nothing pressed or held. The source and the screen size stay.
    static void Reset();

    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    static bool GetMouseButton(int button = 0);
    static Vec3 MousePosition();  // z = 0
    static bool GetKeyDown(Key key);
    static bool GetKey(Key key);
    static int ScreenWidth();
    static int ScreenHeight();
    static const InputFrame& Frame();
};

}  // namespace engine
