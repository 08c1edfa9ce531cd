// The screen manager's buttons clicked by a scripted player in a headless run, read back from
// the trace, the store and the analytics file.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "support/RunBrakvale.h"
#include "support/TempDir.h"
#include "support/TraceLines.h"

namespace {

using nlohmann::json;
using testsupport::ReadTraceLines;
using testsupport::TraceOf;

using testsupport::RunBrakvale;

// Lets a scripted player skip through the levels in a headless run and compares the trace, the
// analytics file and the store. The early click on the hidden win screen must do nothing; the
// other four clicks each raise one RestartGame. With the start at boot that makes five level
// starts: three skips lead from 0 to 1, 2 and back to 0, and the last button starts level 0 again.
TEST(LevelButtonsRun, SkipTwiceThenNewGameWalksTheLevelsAndReportsOnlyTheStarts) {
    testsupport::TempDir dir;
    dir.Write("input.txt",
              "0.50 click Canvas/WinScreen/ContinueButton   # not shown yet: nothing happens\n"
              "1.00 click Canvas/NextLevelButton\n"
              "2.00 click Canvas/NextLevelButton\n"
              "3.00 click Canvas/NextLevelButton\n"
              "4.00 click Canvas/RestartButton\n");
    ASSERT_EQ(RunBrakvale("--max-seconds 5 --input " + dir.File("input.txt") + " --trace " +
                              dir.File("trace.jsonl"),
                          dir),
              0)
        << dir.Read("err.txt");
    auto lines = ReadTraceLines(dir.File("trace.jsonl"));
    std::vector<int> starts;
    for (auto& e : TraceOf(lines, "event", "AnalyticsEventBus.LevelStarted"))
        starts.push_back(e["args"]["level"].get<int>());
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 2, 0, 0}));
    EXPECT_EQ(TraceOf(lines, "event", "MainEventBus.RestartGame").size(), 4u);
    // Skipping a level is neither a win, a loss nor another try, so none of these events may
    // appear in the trace.
    for (const char* quiet : {"AnalyticsEventBus.LevelComplete", "AnalyticsEventBus.LevelFailed",
                              "AnalyticsEventBus.LevelRetry"})
        EXPECT_TRUE(TraceOf(lines, "event", quiet).empty()) << quiet;

    std::istringstream analytics(dir.Read("user/analytics.jsonl"));
    std::vector<std::string> names;
    for (std::string line; std::getline(analytics, line);) {
        auto j = json::parse(line);
        // The file must agree with the trace: a line with another status means that a skip was
        // reported as a result.
        EXPECT_EQ(j["status"], "start") << line;
        names.push_back(j["name"]);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Level_0", "Level_1", "Level_2", "Level_0", "Level_0"}));
    // The whole store is compared, so an additional saved key would fail the test too.
    EXPECT_EQ(json::parse(dir.Read("user/prefs.json")), json::parse("{\"LevelIndex\": 0}"));
}

}  // namespace
