/*
 * Keeps started coroutines in one list and resumes each when its latest wait has elapsed. A
 * co_await writes its conditions into the coroutine's promise; Tick tests them with Ready and
 * passes the coroutine to RunEntry, the one place that resumes. Ending takes two steps: Kill marks
 * the entry dead and destroys the coroutine unless it is running, then Compact erases dead entries
 * once no run is in progress.
 */
#include "engine/time/Routine.h"

#include <utility>
#include <vector>

#include "engine/log/Guard.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

constexpr double kTimeEpsilon = 1e-6;

struct Entry {
    std::uint64_t id;
    const Component* owner;
    Routines::Describe describe;
    std::coroutine_handle<Routine::promise_type> h;
    bool dead = false;
};

struct SchedulerState {
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
    int ticking = 0;
    bool halted = false;
    // Routines being resumed right now (nested when one starts another). A routine stopped
    // while it runs is destroyed once it next suspends, never under its own feet.
    std::vector<std::uint64_t> running;
};

SchedulerState& State() {
    static SchedulerState s;
    return s;
}

// Entries are not erased while routines run (even when a bad-data error leaves early).
struct Ticking {
    Ticking() { ++State().ticking; }
    ~Ticking() { --State().ticking; }
    Ticking(const Ticking&) = delete;
    Ticking& operator=(const Ticking&) = delete;
};

bool IsRunningNow(std::uint64_t id) {
    for (auto r : State().running)
        if (r == id) return true;
    return false;
}

void Kill(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    if (IsRunningNow(e.id)) return;  // destroyed by RunEntry after it suspends
    if (e.h) e.h.destroy();
    e.h = {};
}

Entry* FindEntry(std::uint64_t id) {
    for (auto& e : State().entries)
        if (e.id == id) return &e;
    return nullptr;
}

// Erasing would shift the entries that Tick is indexing, so calls made from inside a routine do
// nothing and the outermost Start or Tick does the work after its Ticking guard is gone.
void Compact() {
    auto& s = State();
    if (s.ticking) return;
    std::erase_if(s.entries, [](const Entry& e) { return e.dead; });
}

// The condition comes last, so user code is called only once the frame and time tests have passed.
bool Ready(const Routine::promise_type& p) {
    if (Time::FrameCount() < p.notBeforeFrame) return false;
    if (Time::Now() + kTimeEpsilon < p.resumeAt) return false;
    if (p.until && !p.until()) return false;
    return true;
}

// Resumes one routine; returns false when it has finished or was stopped meanwhile.
bool RunEntry(std::uint64_t id, std::coroutine_handle<Routine::promise_type> h) {
    auto& s = State();
    // Cleared first, or a WaitUntil followed by a WaitForSeconds would still be held back by the
    // old condition, which WaitForSeconds doesn't touch.
    h.promise().until = nullptr;
    s.running.push_back(id);
    h.resume();
    s.running.pop_back();
    // Looked up only after the resume: the routine may have started others, and the growing list
    // moves its entries.
    Entry* e = FindEntry(id);
    bool finished = h.done();
    if (finished && h.promise().error) {
        // Taken out of the promise before Kill, which destroys the promise along with the
        // coroutine.
        std::exception_ptr error = std::exchange(h.promise().error, nullptr);
        std::string where = "routine";
        if (e && e->owner && e->describe) where += " of " + e->describe(*e->owner);
        if (e) Kill(*e);
        ReportCallbackError(where, error);
        return false;
    }
    if (e && e->dead) {
        // Stopped while running.
        if (e->h) e->h.destroy();
        e->h = {};
        return false;
    }
    // A finished coroutine stays suspended at its end (final_suspend), so its memory has to be
    // released explicitly.
    if (finished && e) Kill(*e);
    return !finished;
}

}  // namespace

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

// Covers a routine that was never started; after Release the handle is null and the scheduler owns
// the coroutine.
Routine::~Routine() {
    if (h_) h_.destroy();
}

// A wait of 0.5 begun at time 2.0 in frame 10 resumes at 2.5 or later and not before frame 11; a
// wait of 0 still costs one frame.
void WaitForSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    h.promise().resumeAt = Time::Now() + seconds;
    h.promise().notBeforeFrame = Time::FrameCount() + 1;
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    h.promise().resumeAt = 0;
    h.promise().notBeforeFrame = Time::FrameCount() + 1;
}

void WaitUntil::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    h.promise().resumeAt = 0;
    h.promise().notBeforeFrame = Time::FrameCount() + 1;
    h.promise().until = condition;
}

RoutineHandle Routines::Start(Component* owner, Routine routine, Describe describe) {
    auto h = routine.Release();
    auto& s = State();
    if (!h || s.halted) {
        if (h) h.destroy();
        return {};
    }
    std::uint64_t id = s.nextId++;
    // Listed before its first run, so that the routine can be found and stopped even while it runs
    // up to its first wait.
    s.entries.push_back({id, owner, describe, h});
    // Run to the first wait inside the starting call.
    bool alive;
    {
        Ticking t;
        alive = RunEntry(id, h);
    }
    Compact();
    // A routine that ended before its first wait gives an empty handle, which Stop ignores.
    return alive ? RoutineHandle{id} : RoutineHandle{};
}

void Routines::Stop(RoutineHandle handle) {
    if (!handle) return;
    for (auto& e : State().entries)
        if (e.id == handle.id) Kill(e);
    Compact();
}

void Routines::StopAll(const Component* owner) {
    for (auto& e : State().entries)
        if (e.owner == owner) Kill(e);
    Compact();
}

bool Routines::IsRunning(RoutineHandle handle) {
    for (auto& e : State().entries)
        if (e.id == handle.id && !e.dead) return true;
    return false;
}

std::size_t Routines::Count() {
    std::size_t n = 0;
    for (auto& e : State().entries) n += e.dead ? 0 : 1;
    return n;
}

void Routines::Tick() {
    auto& s = State();
    {
        Ticking t;
        // Routines started during this tick wait for the next frame by construction.
        std::size_t n = s.entries.size();
        // Indexed, because a resumed routine may grow the list; halted is read again each time, so
        // a reload asked for by one routine holds back the rest of this tick.
        for (std::size_t i = 0; i < n && !s.halted; ++i) {
            if (s.entries[i].dead) continue;
            auto h = s.entries[i].h;
            if (!Ready(h.promise())) continue;
            RunEntry(s.entries[i].id, h);
        }
    }
    Compact();
}

void Routines::Halt() {
    State().halted = true;
}

void Routines::Clear() {
    auto& s = State();
    s.halted = false;
    for (auto& e : s.entries) Kill(e);
    Compact();
}

}  // namespace engine
