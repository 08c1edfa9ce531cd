#pragma once
// What a run with a window (or offscreen rendering) adds to the frame loop. The app knows only
// this interface; the windowed executable installs the implementation, so the headless build
// and the tests link no window or GL code.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "app/Options.h"
#include "engine/input/Input.h"

namespace app {

class RunReport;

class Presenter {
  public:
    virtual ~Presenter() = default;
    // Opens the window (hidden for offscreen runs), installs the renderer into the engine's
    // render stage and the screenshot backend. False with `error` set when it cannot.
    virtual bool Open(const Options& options, std::string& error) = 0;
    // The run's input with the window's pointer and keys merged in.
    virtual std::shared_ptr<engine::InputSource> WrapInput(
        std::shared_ptr<engine::InputSource> inner) = 0;
    // The input script's window lines (key presses and clicks at the window itself, window
    // screenshots), played as the run's game time reaches them.
    virtual void PlayWindowLines(std::vector<ScriptEvent> lines) = 0;
    // Before each frame: handles window events and the pause screen (and waits there while
    // paused); sets the frame's time step. False when the player closed the window or quit.
    virtual bool BeginFrame(double& dt) = 0;
    // After each frame: the UI layer, screenshots, presenting.
    virtual void EndFrame() = 0;
    // Waits for screenshots being written and closes the window.
    virtual void Close(RunReport& report) = 0;
};

using PresenterFactory = std::function<std::unique_ptr<Presenter>()>;
// Installed by the windowed executable before app::Main.
void SetPresenterFactory(PresenterFactory factory);
// Null when no factory is installed (the headless build, the tests).
std::unique_ptr<Presenter> MakePresenter();

// The requested screenshot times, taken as game time reaches each: Due gives the file names
// ("screen<T>.png", T as given, shortest form) for the times reached by `timeAfterFrame`.
class ScreenshotSchedule {
  public:
    explicit ScreenshotSchedule(std::vector<double> times);
    std::vector<std::string> Due(double timeAfterFrame);
    static std::string FileName(double time);

  private:
    std::vector<double> times_;
    std::size_t next_ = 0;
};

}  // namespace app
