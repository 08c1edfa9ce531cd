#pragma once
// The analytics service: progression events (status and one name), appended as JSON lines to
// `<user-dir>/analytics.jsonl`, e.g. {"time":12.5,"status":"start","name":"Level_0"}, and kept
// in memory for tests.

#include <string>
#include <vector>

namespace engine {

enum class ProgressionStatus { Start = 1, Complete = 2, Fail = 3, Attempts = 4 };

struct ProgressionEvent {
    double time;
    ProgressionStatus status;
    std::string name;
};

class Analytics {
  public:
    // Where events are appended; empty: memory only.
    static void SetOutputDir(const std::string& dir);
    static void Initialize();
    static bool IsInitialized();
    static void Progression(ProgressionStatus status, const std::string& name);
    static const std::vector<ProgressionEvent>& Events();
    static void ClearEvents();
    static const char* StatusName(ProgressionStatus s);
};

}  // namespace engine
