/*
 * Keeps callbacks in one process-wide list and runs them by due time, never in the frame that
 * asked for them. An empty function marks a task as spent: Cancel and Tick empty it, and the end
 * of Tick erases such entries. Tick works from sorted ids, not references, because a running task
 * may add to the list and so move its elements.
 */
#include "engine/time/DelayedTasks.h"

#include <algorithm>
#include <vector>

#include "engine/log/Guard.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
struct Task {
    std::uint64_t id;
    double due;
    std::uint64_t notBeforeFrame;
    std::function<void()> fn;
};
struct TaskState {
    std::vector<Task> tasks;
    std::uint64_t nextId = 1;
    bool halted = false;
};
TaskState& State() {
    static TaskState s;
    return s;
}
}  // namespace

std::uint64_t DelayedTasks::After(double seconds, std::function<void()> task) {
    auto& s = State();
    std::uint64_t id = s.nextId++;
    s.tasks.push_back({id, Time::Now() + seconds, Time::FrameCount() + 1, std::move(task)});
    return id;
}

void DelayedTasks::Cancel(std::uint64_t id) {
    for (auto& t : State().tasks)
        if (t.id == id) t.fn = nullptr;
}

std::size_t DelayedTasks::Count() {
    std::size_t n = 0;
    for (auto& t : State().tasks) n += t.fn ? 1 : 0;
    return n;
}

void DelayedTasks::Tick() {
    auto& s = State();
    std::vector<std::pair<double, std::uint64_t>> dueAt;
    // The small slack lets a task due at 0.5 run when rounding has left the clock at 0.4999999.
    for (auto& t : s.tasks)
        if (t.fn && Time::FrameCount() >= t.notBeforeFrame && Time::Now() + 1e-6 >= t.due)
            dueAt.emplace_back(t.due, t.id);
    // Earliest first; ties in the order they were asked for.
    std::sort(dueAt.begin(), dueAt.end());
    std::vector<std::uint64_t> due;
    for (auto& [at, id] : dueAt) due.push_back(id);
    // Looked up again one by one: an earlier task may cancel a later one (or add tasks).
    for (std::uint64_t id : due) {
        if (s.halted) break;
        auto it = std::find_if(s.tasks.begin(), s.tasks.end(),
                               [id](const Task& t) { return t.id == id; });
        if (it == s.tasks.end() || !it->fn) continue;
        // Moved out before the call: the task may grow the list under `it`, and the emptied entry
        // can't run a second time.
        std::function<void()> fn = std::move(it->fn);
        it->fn = nullptr;
        Guarded([] { return std::string("delayed task"); }, fn);
    }
    std::erase_if(s.tasks, [](const Task& t) { return !t.fn; });
}

void DelayedTasks::Halt() {
    State().halted = true;
}

void DelayedTasks::Clear() {
    State().tasks.clear();
    State().halted = false;
}

}  // namespace engine
