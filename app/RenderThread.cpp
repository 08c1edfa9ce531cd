/*
 * Hands jobs one at a time to a single worker thread. `busy_`, guarded by the mutex, is raised by
 * Submit and lowered by Loop, and one condition variable carries both changes.
 */
#include "app/RenderThread.h"

#include <utility>

namespace app {

// `busy_` is set before the thread starts, so the first Submit or Wait also waits for `attach`.
RenderThread::RenderThread(Job attach, Job detach)
    : busy_(true),  // until `attach` has run
      thread_(&RenderThread::Loop, this, std::move(attach), std::move(detach)) {}

// Waits by hand instead of calling Wait, which may rethrow: an exception leaving a destructor
// would end the program.
RenderThread::~RenderThread() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return !busy_; });
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void RenderThread::Submit(Job job) {
    Wait();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(job);
        busy_ = true;
    }
    cv_.notify_all();
}

void RenderThread::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !busy_; });
    // The exchange clears the error, so the next Wait or Submit goes on normally.
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void RenderThread::Loop(Job attach, Job detach) {
    // A job that throws is reported to the main thread; later jobs still run.
    auto run = [this](Job& job) {
        try {
            if (job) job();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!error_) error_ = std::current_exception();
        }
    };
    run(attach);
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // One place marks both `attach` and each job as done, since the loop comes back here
            // after either.
            busy_ = false;
            cv_.notify_all();
            cv_.wait(lock, [this] { return busy_ || stop_; });
            if (!busy_) break;  // stopping, nothing in hand
            job = std::move(job_);
        }
        run(job);
    }
    run(detach);
}

}  // namespace app
