// The autoplay player through the result screens, across reloads: every attempt of the report
// has its analytics lines, in order, and nothing else is sent.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using nlohmann::json;

int RunBrakvale(const std::string& args, const testsupport::TempDir& dir) {
    std::string cmd = std::string(BRAKVALE_BINARY) + " --headless --autoplay --user-dir " +
                      dir.File("user") + " --report " + dir.File("report.json") + " " + args +
                      " >/dev/null 2>" + dir.File("err.txt");
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// "start Level_0" for each line of the analytics file.
std::vector<std::string> AnalyticsLines(const testsupport::TempDir& dir) {
    std::istringstream in(dir.Read("user/analytics.jsonl"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        auto j = json::parse(line);
        out.push_back(j["status"].get<std::string>() + " " + j["name"].get<std::string>());
    }
    return out;
}

// What the attempts of a report must have sent: a start each, then complete for a win, fail
// and attempts (try again) for a loss. A won level is followed by the next (after the third,
// the first), a lost one by itself.
std::vector<std::string> ExpectedLines(const json& attempts) {
    std::vector<std::string> out;
    int expectedLevel = attempts.empty() ? 0 : attempts[0]["level"].get<int>();
    for (const auto& a : attempts) {
        int level = a["level"].get<int>();
        EXPECT_EQ(level, expectedLevel) << a.dump();
        std::string name = " Level_" + std::to_string(level);
        out.push_back("start" + name);
        if (a["result"] == "won") {
            out.push_back("complete" + name);
            expectedLevel = (level + 1) % 3;
        } else {
            EXPECT_EQ(a["result"], "lost") << a.dump();
            out.push_back("fail" + name);
            out.push_back("attempts" + name);
        }
    }
    return out;
}

struct Case {
    const char* name;
    // Steps for the first level (or every level) instead of the shipped ones (empty: shipped
    // data).
    const char* firstLevelSteps;
    int attempts;
    const char* expectResults;  // "won lost ..."
    bool everyLevel = false;    // the steps replace those of every level, not only the first
};

class AutoplayAnalyticsRun : public ::testing::TestWithParam<Case> {};

TEST_P(AutoplayAnalyticsRun, EveryAttemptHasItsAnalyticsLinesInOrder) {
    const Case& c = GetParam();
    testsupport::TempDir dir;
    std::string data = BRAKVALE_SOURCE_DATA_DIR;
    if (*c.firstLevelSteps) {
        std::filesystem::copy(BRAKVALE_SOURCE_DATA_DIR, dir.File("data"),
                              std::filesystem::copy_options::recursive);
        auto levels = json::parse(dir.Read("data/levels.json"));
        for (auto& model : levels["levelModels"]) {
            model["steps"] = json::parse(c.firstLevelSteps);
            if (!c.everyLevel) break;
        }
        dir.Write("data/levels.json", levels.dump());
        data = dir.File("data");
    }
    ASSERT_EQ(RunBrakvale("--seed 3 --max-seconds 3000 --data " + data + " --stop-after-levels " +
                              std::to_string(c.attempts),
                          dir),
              0)
        << dir.Read("err.txt");
    auto report = json::parse(dir.Read("report.json"));
    EXPECT_EQ(report["exitReason"], "stop-after-levels");
    const json& attempts = report["attempts"];
    ASSERT_EQ(static_cast<int>(attempts.size()), c.attempts);
    std::string results;
    for (const auto& a : attempts)
        results += (results.empty() ? "" : " ") + a["result"].get<std::string>();
    EXPECT_EQ(results, c.expectResults);
    EXPECT_EQ(AnalyticsLines(dir), ExpectedLines(attempts));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AutoplayAnalyticsRun,
    ::testing::Values(
        // Four levels won in a row: continue after each win screen, past the wrap. The
        // shipped levels are meant to be lost now and then, so every level gets a light wave.
        Case{"LightLevelsWon",
             R"([{"id": 1, "stepType": "afterKill", "delay": 2.0, "enemyType": "normal",
                  "enemiesCount": 2}])",
             4, "won won won won", true},
        // Two bosses at once: the first one's countdown is never stopped and the level is
        // lost before its last step; the player tries again.
        Case{"TwoBossesLost",
             R"([{"id": 1, "stepType": "time", "delay": 1.0, "enemyType": "boss",
                  "enemiesCount": 2},
                 {"id": 2, "stepType": "afterKill", "delay": 30.0, "enemyType": "normal",
                  "enemiesCount": 1}])",
             2, "lost lost"}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
