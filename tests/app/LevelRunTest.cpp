// Runs of the real executable chosen and ended by level: --level, --stop-after-levels, the
// report's attempts, and --autoplay replaying the same game for the same seed.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace {

using nlohmann::json;

// Plays whole levels with the real executable and checks how a run is chosen, ended and reported.
// RunGame starts the game and hands back its status and error output. WriteWavelessData prepares
// designer data in which a level is won at once unless it is given steps, so a test can decide
// which levels are won and which are lost. The report's attempts are then compared with the
// analytics file, which Progression reduces to pairs of status and name.
struct Result {
    int status = -1;
    std::string err;
};

// Adds a user folder in the test's own directory to each run, and a limit of 5 seconds if the
// arguments name none. The user folder stays between calls with the same directory, so a second
// run finds the store and analytics of the first.
Result RunGame(const std::string& args, const testsupport::TempDir& dir) {
    std::string defaults = " --user-dir " + dir.File("user");
    if (args.find("--max-seconds") == std::string::npos) defaults += " --max-seconds 5";
    std::string cmd = std::string(BRAKVALE_BINARY) + defaults + " " + args + " >/dev/null 2>" +
                      dir.File("stderr.txt");
    int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, dir.Read("stderr.txt")};
}

// Four bosses at once: more than the countdown leaves time for.
constexpr const char* kFourBosses =
    R"([{"stepType": "afterKill", "delay": 0.5, "enemyType": "boss", "enemiesCount": 4}])";

// A copy of the shipped data whose levels have no waves at all (each is won as soon as it
// starts), but for the steps given by level index.
void WriteWavelessData(const testsupport::TempDir& dir,
                       const std::map<int, const char*>& steps = {}) {
    std::filesystem::copy(BRAKVALE_SOURCE_DATA_DIR, dir.File("data"),
                          std::filesystem::copy_options::recursive);
    auto levels = json::parse(dir.Read("data/levels.json"));
    // All step lists are emptied before the given ones are filled in, so a level missing from the
    // map has no waves. The index is the position in levelModels, the same number that --level
    // takes.
    for (auto& m : levels["levelModels"]) m["steps"] = json::array();
    for (auto& [level, list] : steps) levels["levelModels"][level]["steps"] = json::parse(list);
    dir.Write("data/levels.json", levels.dump());
}

TEST(LevelRun, BadLevelChoicesAreCommandLineErrors) {
    testsupport::TempDir dir;
    // The script itself is valid, so the last case can fail only because --autoplay and --input
    // are given together.
    dir.Write("input.txt", "1.0 up\n");
    struct Case {
        std::string args, mentions;
    } cases[] = {
        {"--headless --level 3", "--level"},
        {"--headless --level -1", "--level"},
        {"--headless --level two", "--level"},
        {"--headless --stop-after-levels 0", "--stop-after-levels"},
        {"--headless --autoplay --input " + dir.File("input.txt"), "--autoplay"},
    };
    for (const auto& c : cases) {
        Result r = RunGame(c.args, dir);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.args << "\n" << r.err;
    }
}

// A level without steps, and a step of no enemies, are designer data like any other.
TEST(LevelRun, EmptyStepListsAndStepsOfNoEnemiesAreValidData) {
    testsupport::TempDir dir;
    WriteWavelessData(dir, {{1, R"([
        {"stepType": "afterKill", "delay": 1, "enemyType": "fire", "enemiesCount": 0},
        {"stepType": "time", "delay": 0, "enemyType": "normal", "enemiesCount": 0}])"}});
    Result r = RunGame("--check-data --data " + dir.File("data"), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    r = RunGame("--headless --level 1 --data " + dir.File("data") +
                    " --stop-after-levels 1 --max-seconds 30 --report " + dir.File("r.json"),
                dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto a = json::parse(dir.Read("r.json"))["attempts"];
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["result"], "won");
    EXPECT_EQ(a[0]["waves"], 2);
    // The first step waits 1 second and has no enemy to kill; the second adds a delay of 0. The
    // win is due at 1.0 s, and two frames are allowed for the steps to follow each other.
    EXPECT_NEAR(a[0]["seconds"].get<double>(), 1.0, 2.0 / 60) << "won after the first delay";
}

TEST(LevelRun, TheChosenLevelIsPlayedAndAnUnfinishedAttemptIsReported) {
    testsupport::TempDir dir;
    Result r = RunGame("--headless --level 2 --max-seconds 4 --report " + dir.File("r.json"), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto report = json::parse(dir.Read("r.json"));
    // Only the chosen level was started: the run neither began with level 0 nor went on to another
    // level.
    EXPECT_EQ(report["levelStarts"], json::parse("[2]"));
    ASSERT_EQ(report["attempts"].size(), 1u);
    const auto& a = report["attempts"][0];
    EXPECT_EQ(a["level"], 2);
    EXPECT_EQ(a["result"], "unfinished");
    // GameStarted comes on the first frame.
    EXPECT_NEAR(a["seconds"].get<double>(), 4.0 - 1.0 / 60, 1e-6);
    EXPECT_EQ(a["neutralsKilled"], 0);
    // Only the presence of the keys is checked, since the counts depend on play; a reader of the
    // report can rely on them even in an unfinished attempt.
    for (const char* key : {"enemy", "enemyPart", "dynamite", "gasBalloon", "miss"})
        EXPECT_TRUE(a["shots"].contains(key)) << key;
    for (const char* key : {"head", "body", "parts", "blast"})
        EXPECT_TRUE(a["enemiesKilled"].contains(key)) << key;
}

TEST(LevelRun, ARunLimitedToOneLevelEndsTenSecondsAfterItsResult) {
    testsupport::TempDir dir;
    WriteWavelessData(dir);
    Result r =
        RunGame("--headless --data " + dir.File("data") +
                    " --stop-after-levels 1 --max-seconds 100 --report " + dir.File("r.json"),
                dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto report = json::parse(dir.Read("r.json"));
    // The limit of 100 seconds lies far beyond the expected end, so the run must have ended
    // because of the level count.
    EXPECT_EQ(report["exitReason"], "stop-after-levels");
    ASSERT_EQ(report["attempts"].size(), 1u);
    const auto& a = report["attempts"][0];
    EXPECT_EQ(a["result"], "won");
    EXPECT_EQ(a["seconds"], 0.0) << "a level without waves is won at its start";
    EXPECT_EQ(a["waves"], 0);
    // The level starts and is won on the first frame, at 1/60 s, and the run goes on for 10
    // seconds: about 10.017 s in all, give or take a frame.
    EXPECT_NEAR(report["gameSeconds"].get<double>(), 1.0 / 60 + 10.0, 1.0 / 60 + 1e-6);
}

// Analytics progression events of a run, as (status, name) pairs. Repeats in a row are folded:
// each boss's countdown that runs out shows the lose screen again and reports the fail again.
std::vector<std::pair<std::string, std::string>> Progression(const std::string& jsonl) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = 0;
    while (at < jsonl.size()) {
        std::size_t end = jsonl.find('\n', at);
        // A last line without a newline still counts: its end is then the end of the text. Empty
        // lines are passed over by the next check.
        if (end == std::string::npos) end = jsonl.size();
        if (end > at) {
            auto e = json::parse(jsonl.substr(at, end - at));
            out.push_back({e["status"], e["name"]});
        }
        at = end + 1;
    }
    // Folds neighbours only: start, fail, fail, attempts becomes start, fail, attempts, while a
    // later fail of the same level stays. Two equal starts in a row would be folded as well, so
    // this list cannot show a doubled start.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The player goes on as a person would: continue after a win, try again after a loss.
TEST(LevelRun, TheAutoplayerClicksThroughTheResultScreens) {
    testsupport::TempDir dir;
    // Level 0 is won at once and level 1 has the four bosses, which gives one win and then a loss
    // to go on from.
    WriteWavelessData(dir, {{1, kFourBosses}});
    Result r =
        RunGame("--headless --autoplay --seed 2 --data " + dir.File("data") +
                    " --stop-after-levels 3 --max-seconds 200 --report " + dir.File("r.json"),
                dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto report = json::parse(dir.Read("r.json"));
    EXPECT_EQ(report["exitReason"], "stop-after-levels");
    ASSERT_EQ(report["attempts"].size(), 3u) << report.dump();
    const auto& a = report["attempts"];
    EXPECT_EQ(a[0]["level"], 0);
    EXPECT_EQ(a[0]["result"], "won");
    EXPECT_EQ(a[1]["level"], 1) << "continue leads to the next level";
    EXPECT_EQ(a[1]["result"], "lost");
    EXPECT_EQ(a[2]["level"], 1) << "try again replays the level";
    using P = std::pair<std::string, std::string>;
    auto events = Progression(dir.Read("user/analytics.jsonl"));
    std::vector<P> expected{{"start", "Level_0"}, {"complete", "Level_0"}, {"start", "Level_1"},
                            {"fail", "Level_1"},  {"attempts", "Level_1"}, {"start", "Level_1"}};
    // Three attempts give at least six events up to the third start. How the third attempt ends is
    // left open, so whatever follows is cut off before the comparison.
    ASSERT_GE(events.size(), expected.size());
    events.resize(expected.size());
    EXPECT_EQ(events, expected);
}

// Thirty attempts of won and lost levels: the report lists each, and the analytics file tells
// the same story, event for event.
TEST(LevelRun, ThirtyAttemptsMatchTheAnalyticsOneToOne) {
    testsupport::TempDir dir;
    // Levels 0 and 1 are won at once and level 2 has the four bosses. A lost level is played
    // again, so if the bosses win each time, the 30 attempts are 2 wins followed by 28 losses.
    WriteWavelessData(dir, {{2, kFourBosses}});
    Result r =
        RunGame("--headless --autoplay --seed 9 --data " + dir.File("data") +
                    " --stop-after-levels 30 --max-seconds 3000 --report " + dir.File("r.json"),
                dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto report = json::parse(dir.Read("r.json"));
    EXPECT_EQ(report["exitReason"], "stop-after-levels");
    const auto& attempts = report["attempts"];
    ASSERT_EQ(attempts.size(), 30u);

    using P = std::pair<std::string, std::string>;
    std::vector<P> expected;
    int won = 0, lost = 0;
    for (const auto& a : attempts) {
        std::string name = "Level_" + std::to_string(a["level"].get<int>());
        // An attempt with a result other than won or lost would add its start alone.
        expected.push_back({"start", name});
        if (a["result"] == "won") {
            expected.push_back({"complete", name});
            ++won;
        } else if (a["result"] == "lost") {
            expected.push_back({"fail", name});
            expected.push_back({"attempts", name});
            ++lost;
        }
    }
    // Both kinds must occur, or one half of the mapping above would go untested.
    EXPECT_GT(won, 0);
    EXPECT_GT(lost, 0);
    // The match is exact up to the end: a final loss needs its attempts line too, and no start of
    // a further attempt may follow it.
    EXPECT_EQ(Progression(dir.Read("user/analytics.jsonl")), expected);
}

TEST(LevelRun, TheSameSeedReplaysTheSameAutoplayedGame) {
    testsupport::TempDir dir;
    auto play = [&](int seed, const std::string& trace) {
        Result r = RunGame("--headless --autoplay --level 0 --max-seconds 25 --seed " +
                               std::to_string(seed) + " --trace " + dir.File(trace),
                           dir);
        EXPECT_EQ(r.status, 0) << r.err;
        // The saved store must not reach the next run, or two runs of the same seed could begin
        // from different states. The trace lies outside this folder and is read afterwards.
        std::filesystem::remove_all(dir.File("user"));
        return dir.Read(trace);
    };
    std::string a = play(5, "a.jsonl"), b = play(5, "b.jsonl"), c = play(6, "c.jsonl");
    // Guards the comparison below, since two traces without any shot could be equal without
    // showing that the player's aim is repeated.
    EXPECT_NE(a.find("\"type\":\"shot\""), std::string::npos) << "the player shoots";
    EXPECT_EQ(a, b);
    // A different seed must change the game; otherwise the equality above would also hold for a
    // seed that is ignored.
    EXPECT_NE(a, c);
}

}  // namespace
