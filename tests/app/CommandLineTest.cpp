// Runs the real executable, as a player or a script would.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TempDir.h"

namespace {

struct Result {
    int status = -1;
    std::string err;
};

Result RunBrakvale(const std::string& args, const testsupport::TempDir& dir) {
    std::string errFile = dir.File("stderr.txt");
    // Never the real user folder, and never long: a run that should fail but plays stops soon.
    std::string defaults;
    if (args.find("--user-dir") == std::string::npos) defaults += " --user-dir " + dir.File("user");
    if (args.find("--max-seconds") == std::string::npos) defaults += " --max-seconds 5";
    std::string cmd =
        std::string(BRAKVALE_BINARY) + defaults + " " + args + " >/dev/null 2>" + errFile;
    int rc = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = dir.Read("stderr.txt");
    // Game code that throws logs an error line and plays on; no run in these tests may do so.
    EXPECT_EQ(r.err.find("[error]"), std::string::npos) << args << "\n" << r.err;
    return r;
}

int CountLines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST(CommandLine, FailuresExitWithTheirStatusAndOneLine) {
    testsupport::TempDir dir;
    dir.Write("bad-input.txt", "0.5 key A\n0.7 wave 1 2\n");
    struct Case {
        std::string args;
        int status;
        std::string mentions;
    } cases[] = {
        {"--no-such-flag", 2, "--no-such-flag"},
        {"--headless --data /nonexistent", 3, "/nonexistent"},
        {"--headless --screen 12x", 2, "--screen"},
        {"--headless --dt -1", 2, "--dt"},
        {"--headless --input " + dir.File("missing.txt"), 3, "missing.txt"},
        {"--headless --input " + dir.File("bad-input.txt"), 2, "bad-input.txt:2"},
        {"--headless --log " + dir.File("bad-input.txt/log.txt"), 3, "bad-input.txt/log.txt"},
        {"--headless --scene ../scenes/game", 2, "--scene"},
        {"--headless --scene nosuch", 2, "scenes/nosuch.json"},
    };
    for (auto& c : cases) {
        Result r = RunBrakvale(c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_EQ(CountLines(r.err), 1) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
}

TEST(CommandLine, BrokenDesignerDataStopsBeforePlayWithStatus3) {
    testsupport::TempDir dir;
    std::filesystem::copy(BRAKVALE_SOURCE_DATA_DIR, dir.File("data"),
                          std::filesystem::copy_options::recursive);
    auto levels = nlohmann::json::parse(dir.Read("data/levels.json"));
    levels["levelModels"][0]["prefabId"] = 9;
    dir.Write("data/levels.json", levels.dump());
    for (const char* mode : {"--check-data", "--headless"}) {
        Result r = RunBrakvale(std::string(mode) + " --data " + dir.File("data"), dir);
        EXPECT_EQ(r.status, 3) << mode;
        EXPECT_EQ(CountLines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("levels.json: $.levelModels[0].prefabId: no level template 9"),
                  std::string::npos)
            << r.err;
    }
}

TEST(CommandLine, ThePhotoSceneRunsWithoutPlay) {
    testsupport::TempDir dir;
    Result r = RunBrakvale("--headless --scene photo --max-seconds 1 --user-dir " + dir.path() +
                               " --log " + dir.File("log.txt"),
                           dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("log.txt").find("CURRENT LEVEL INDEX"), std::string::npos);
    EXPECT_FALSE(dir.Exists("analytics.jsonl"));
}

TEST(CommandLine, HelpAndDataCheckSucceed) {
    testsupport::TempDir dir;
    EXPECT_EQ(RunBrakvale("--help", dir).status, 0);
    EXPECT_EQ(RunBrakvale("--check-data", dir).status, 0);
}

TEST(CommandLine, AHeadlessRunWithARestartWritesItsReport) {
    testsupport::TempDir dir;
    dir.Write("input.txt", "0.5 key A\n");
    Result r = RunBrakvale("--headless --max-seconds 2 --seed 7 --user-dir " + dir.path() +
                               " --input " + dir.File("input.txt") + " --log " +
                               dir.File("log.txt") + " --report " + dir.File("report.json"),
                           dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto report = nlohmann::json::parse(dir.Read("report.json"));
    EXPECT_EQ(report["frames"], 120);
    EXPECT_NEAR(report["gameSeconds"].get<double>(), 2.0, 1e-6);
    EXPECT_GE(report["wallSeconds"].get<double>(), 0.0);
    EXPECT_EQ(report["restarts"], 1);
    EXPECT_EQ(report["errors"], 0);
    EXPECT_EQ(report["levelStarts"], nlohmann::json::parse("[0, 0]"));
    std::string log = dir.Read("log.txt");
    EXPECT_NE(log.find("CURRENT LEVEL INDEX = 0"), std::string::npos);
    EXPECT_NE(log.find("<color=green>RESTART</color>"), std::string::npos);
    EXPECT_NE(dir.Read("prefs.json").find("\"LevelIndex\": 0"), std::string::npos);

    dir.Write("prefs.json", "{\"LevelIndex\": 2}");
    r = RunBrakvale(
        "--headless --max-seconds 0.1 --user-dir " + dir.path() + " --log " + dir.File("log2.txt"),
        dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir.Read("log2.txt").find("CURRENT LEVEL INDEX = 2"), std::string::npos);
}

}  // namespace
