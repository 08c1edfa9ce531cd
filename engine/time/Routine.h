#pragma once
// Routines: C++20 coroutines owned by a component, resumed by the engine once per frame
// (after the update callbacks).
//
//   engine::Routine Blink() {
//       for (;;) { Toggle(); co_await engine::WaitForSeconds(0.5f); }
//   }
//   auto h = StartRoutine(Blink());   // runs up to the first wait, inside this call
//   StopRoutine(h);                   // ends it; the coroutine frame is destroyed
//
// WaitForSeconds(s) resumes in the first later frame in which at least s seconds have passed
// since the wait began. Deactivating or destroying the owner ends all its routines; an ended
// routine is never resumed. An exception thrown out of a routine ends that routine only: one
// error line names its owner (engine/log/Guard.h) and the frame goes on.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace engine {

class Component;

class Routine {
  public:
    struct promise_type {
        double resumeAt = 0;               // game time
        std::uint64_t notBeforeFrame = 0;  // never resume in the frame the wait began
        std::function<bool()> until;       // optional condition
        std::exception_ptr error;          // what ended it, if it threw

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine over to the scheduler.
    std::coroutine_handle<promise_type> Release() {
        auto h = h_;
        h_ = {};
        return h;
    }

  private:
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

struct WaitForSeconds {
    double seconds;
    explicit WaitForSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

// Resumes in the first later frame in which `condition` holds.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// The scheduler behind Component::StartRoutine.
class Routines {
  public:
    // Names the owner in the error line of a routine that throws ("routine of ...").
    using Describe = std::string (*)(const Component& owner);
    static RoutineHandle Start(Component* owner, Routine routine, Describe describe = nullptr);
    static void Stop(RoutineHandle handle);
    static void StopAll(const Component* owner);
    static bool IsRunning(RoutineHandle handle);
    static std::size_t Count();
    // Engine use: resumes every routine whose wait has elapsed.
    static void Tick();
    // Engine use, once a scene reload has been asked for: no routine runs any more (not even
    // one started now) until Clear.
    static void Halt();
    // Destroys every routine (scene reload, end of process, tests).
    static void Clear();
};

}  // namespace engine
