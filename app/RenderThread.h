#pragma once
// Runs the drawing of frames on a thread of its own, one frame in flight: while it sends a
// frame's commands to the driver, the main thread plays the next frame's game tick and gathers
// what that frame draws. A software rasterizer works through a frame's commands only once they
// are all sent, so without this one core waits while the other sends them.
//
// The thread holds the GL context while it runs: `attach` runs on it first (make the context
// current there), `detach` last (release it), so the main thread must not touch GL until the
// thread has stopped. No GL code here; the caller's jobs and hooks do the drawing.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace app {

class RenderThread {
  public:
    using Job = std::function<void()>;

    RenderThread(Job attach, Job detach);
    // Finishes the job in hand, runs `detach` and joins.
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Waits until the previous job is done, then hands `job` over and returns at once.
    void Submit(Job job);
    // Waits until the job in hand is done. Rethrows, once, what a job or `attach` threw.
    void Wait();

  private:
    void Loop(Job attach, Job detach);
    std::mutex mutex_;
    std::condition_variable cv_;
    Job job_;
    bool busy_ = false;  // a job is handed over and not yet done
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace app
