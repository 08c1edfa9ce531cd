/*
 * Keeps progression events in memory and, once an output directory is set, also appends each one
 * to a file as a line of JSON. One process-wide state holds the directory, the flags and the
 * events. Recording does not depend on Initialize, which only sets a flag for IsInitialized.
 */
#include "engine/analytics/Analytics.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
struct AnalyticsState {
    std::string dir;
    bool initialized = false;
    bool warned = false;
    std::vector<ProgressionEvent> events;
};
AnalyticsState& State() {
    static AnalyticsState s;
    return s;
}
}  // namespace

void Analytics::SetOutputDir(const std::string& dir) {
    State().dir = dir;
}
void Analytics::Initialize() {
    State().initialized = true;
}
bool Analytics::IsInitialized() {
    return State().initialized;
}

const char* Analytics::StatusName(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Complete:
            return "complete";
        case ProgressionStatus::Fail:
            return "fail";
        case ProgressionStatus::Attempts:
            return "attempts";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "unknown";
}

void Analytics::Progression(ProgressionStatus status, const std::string& name) {
    auto& s = State();
    ProgressionEvent e{Time::Now(), status, name};
    // Stored before any file work, so Events() has it even when the append fails.
    s.events.push_back(e);
    if (s.dir.empty()) return;
    nlohmann::json j{{"time", e.time}, {"status", StatusName(status)}, {"name", name}};
    std::ofstream out(std::filesystem::path(s.dir) / "analytics.jsonl", std::ios::app);
    out << j.dump() << "\n";
    // A failed open also lands here, since writing to a failed stream does nothing. The warning is
    // given once per process.
    if (!out && !s.warned) {
        s.warned = true;
        Log::Warning("analytics: cannot append to " + s.dir + "/analytics.jsonl");
    }
}

const std::vector<ProgressionEvent>& Analytics::Events() {
    return State().events;
}
void Analytics::ClearEvents() {
    State().events.clear();
}

}  // namespace engine
