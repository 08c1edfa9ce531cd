// Runs the real executable, as a player or a script would.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TempDir.h"

namespace {

// Starts the built executable through the shell, each test in a temporary folder of its own, and
// judges it by exit status, error output and the files it leaves. Most tests go through
// RunBrakvale, which adds a user folder and a time limit where the arguments have none and returns
// a Result. In the cases here, status 2 stands for arguments or script lines that are wrong in
// themselves, and 3 for files, folders or designer data that cannot be used. Failures are also
// held to a single line on the error stream, so an additional message breaks these tests as surely
// as a wrong status.
struct Result {
    int status = -1;
    std::string err;
};

// Runs the game to its end and returns its status with all it wrote to the error stream; normal
// output is dropped. The arguments are pasted into a shell command, so a caller has to quote them
// as for a shell, as the empty seed '' does.
Result RunBrakvale(const std::string& args, const testsupport::TempDir& dir) {
    std::string errFile = dir.File("stderr.txt");
    // Never the real user folder, and never long: a run that should fail but plays stops soon.
    std::string defaults;
    // The option is looked for as plain text anywhere in the arguments, so a file path containing
    // it would also switch the default off.
    if (args.find("--user-dir") == std::string::npos) defaults += " --user-dir " + dir.File("user");
    // A given --dt also keeps the default limit away, because the two are checked together. The
    // case "--dt 1e-7" expects a message about the game's own default of 600 seconds, which an
    // added --max-seconds 5 would replace.
    if (args.find("--max-seconds") == std::string::npos && args.find("--dt") == std::string::npos)
        defaults += " --max-seconds 5";
    std::string cmd =
        std::string(BRAKVALE_BINARY) + defaults + " " + args + " >/dev/null 2>" + errFile;
    int rc = std::system(cmd.c_str());
    Result r;
    // A shell ended by a signal has no exit status; -1 then matches none of the statuses the tests
    // expect.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = dir.Read("stderr.txt");
    // Game code that throws logs an error line and plays on; no run in these tests may do so.
    EXPECT_EQ(r.err.find("[error]"), std::string::npos) << args << "\n" << r.err;
    return r;
}

// Counts line ends, not lines: text after the last newline adds nothing, so a count of 1 also
// requires the message to end its line.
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
    // Each case must give its status, exactly one line, and the option or path at fault somewhere
    // in that line.
    for (auto& c : cases) {
        Result r = RunBrakvale(c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_EQ(CountLines(r.err), 1) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
}

// The upper bound for --max-seconds is 1e8 steps of --dt. With the default step of 1/60 s that is
// 1.66667e+06 seconds, with 1e-12 it is 0.0001, and the default 600 seconds need a step of at
// least 600 / 1e8 = 6e-06. A change to that step limit or to the default step changes several of
// these messages.
TEST(CommandLine, EachBadValueIsOneShortLineInOneStyle) {
    testsupport::TempDir dir;
    struct Case {
        std::string args;
        std::string line;
    } cases[] = {
        {"--dt 0", "--dt: expected seconds in (0, 1], got 0"},
        {"--dt 2", "--dt: expected seconds in (0, 1], got 2"},
        {"--dt nan", "--dt: expected seconds in (0, 1], got nan"},
        {"--dt 1e-300 --max-seconds 1", "--max-seconds: expected seconds in [0, 1e-292], got 1"},
        {"--max-seconds -1", "--max-seconds: expected seconds in [0, 1.66667e+06], got -1"},
        {"--max-seconds nan", "--max-seconds: expected seconds in [0, 1.66667e+06], got nan"},
        {"--max-seconds inf", "--max-seconds: expected seconds in [0, 1.66667e+06], got inf"},
        // Runs that would never end.
        {"--max-seconds 1e308", "--max-seconds: expected seconds in [0, 1.66667e+06], got 1e308"},
        {"--dt 1e-12 --max-seconds 1", "--max-seconds: expected seconds in [0, 0.0001], got 1"},
        {"--dt 1e-7", "--dt: expected at least 6e-06 seconds for the default --max-seconds 600"},
        {"--seed -1", "--seed: expected an unsigned 64-bit integer, got -1"},
        {"--seed 18446744073709551616",
         "--seed: expected an unsigned 64-bit integer, got 18446744073709551616"},
        {"--seed 7x", "--seed: expected an unsigned 64-bit integer, got 7x"},
        {"--seed ''", "--seed: expected an unsigned 64-bit integer, got nothing"},
        {"--screen 12x", "--screen: expected WxH such as 1280x720, got 12x"},
        {"--level 3", "--level: expected an integer in [0, 2], got 3"},
        {"--stop-after-levels 0",
         "--stop-after-levels: expected an integer in [1, 1000000], got 0"},
        {"--dt " + std::string(500, '9'), "--dt: expected seconds in (0, 1], got 9999999999"},
    };
    for (auto& c : cases) {
        Result r = RunBrakvale("--headless " + c.args, dir);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_EQ(CountLines(r.err), 1) << c.args << "\n" << r.err;
        // A search from the end limited to position 0 tests for a prefix, so text may follow the
        // expected part.
        EXPECT_EQ(r.err.rfind("brakvale: " + c.line, 0), 0u) << r.err;
        // Matters for the 500-digit --dt: its prefix would match even if all the digits were
        // echoed, but the line would then be far longer than 160 characters.
        EXPECT_LT(r.err.size(), 160u) << r.err;
    }
    // The edges themselves are accepted.
    for (const char* ok :
         {"--seed 18446744073709551615 --max-seconds 0", "--seed 0 --max-seconds 0",
          "--dt 1 --max-seconds 0", "--dt 0.01 --max-seconds 1e6"}) {
        // The data check takes the place of play, as the last pair allows a very long run: 0.01 s
        // times 1e8 steps is exactly the 1e6 seconds asked for.
        Result r = RunBrakvale(std::string("--check-data ") + ok, dir);
        EXPECT_EQ(r.status, 0) << ok << "\n" << r.err;
    }
}

// None of these may hang, grow without end or abort: one line naming the file and why.
TEST(CommandLine, AnInputScriptThatIsNotAReadableFileIsOneLine) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    // Opening a pipe for reading waits until somebody opens it for writing, and nobody does here.
    // The game has to look at the kind of file before it opens it, or this run hangs.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // Reading /dev/zero never reaches an end. The link also shows that the kind of the target
    // counts, not that of the link.
    std::filesystem::create_symlink("/dev/zero", dir.File("zero"));
    // 16 << 20 is 16777216 newlines, exactly 16 MiB; the 8 bytes of the event line then push the
    // file over the limit. Blank lines are valid in a script, so the size is the only thing to
    // refuse.
    std::string big(std::size_t{16} << 20, '\n');
    dir.Write("big.txt", big + "1 key A\n");
    struct Case {
        std::string file, reason;
    } cases[] = {
        {"folder", "a folder, not a file"},
        {"fifo", "not a regular file"},
        {"zero", "not a regular file"},
        {"big.txt", "larger than the 16 MiB limit of an input script"},
    };
    for (auto& c : cases) {
        Result r = RunBrakvale("--headless --input " + dir.File(c.file), dir);
        EXPECT_EQ(r.status, 3) << c.file << "\n" << r.err;
        EXPECT_EQ(CountLines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("cannot read input script " + dir.File(c.file) + ": " + c.reason),
                  std::string::npos)
            << r.err;
    }
}

TEST(CommandLine, AUserFolderThatCannotBeUsedIsOneLineOrAWarning) {
    testsupport::TempDir dir;
    // A store the game cannot even look at (here a link to itself) is kept aside; play goes on.
    std::filesystem::create_directory(dir.File("loop"));
    // Following a link that points to itself fails with "Too many levels of symbolic links", even
    // for a mere look at the file's status.
    std::filesystem::create_symlink(dir.File("loop/prefs.json"), dir.File("loop/prefs.json"));
    Result r = RunBrakvale("--headless --max-seconds 0.1 --user-dir " + dir.File("loop"), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("prefs: " + dir.File("loop/prefs.json") +
                         " is damaged (Too many levels of symbolic links)"),
              std::string::npos)
        << r.err;
    // A user folder that cannot be made.
    dir.Write("file", "x");
    // The parent of the wanted folder is a regular file, so the folder cannot be made. Unlike the
    // damaged store above, this ends the run with status 3.
    r = RunBrakvale("--headless --user-dir " + dir.File("file/user"), dir);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(CountLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("cannot create user folder " + dir.File("file/user")), std::string::npos)
        << r.err;
}

// With no room for the file (here a file size limit of zero), the old report is kept whole.
TEST(CommandLine, AReportThatCannotBeWrittenLeavesTheOldOne) {
    testsupport::TempDir dir;
    dir.Write("report.json", "{\"frames\": 1}\n");
    // The limit holds for the game only: its messages go through a pipe to a file.
    std::string cmd = "{ (trap '' XFSZ; ulimit -f 0; exec " + std::string(BRAKVALE_BINARY) +
                      " --headless --max-seconds 0.1 --user-dir " + dir.File("user") +
                      " --report " + dir.File("report.json") + " 2>&1 >/dev/null); echo $? >" +
                      dir.File("status") + "; } | cat >" + dir.File("stderr.txt");
    // The 0 checked here is that of cat, the last command in the pipe; the game's own status is
    // echoed to a file, outside the subshell that has the size limit. Cat ends only when the whole
    // group has closed the pipe, so both files are complete by now. The ignored XFSZ signal stays
    // ignored across exec, which turns the oversized write into an error the game can report
    // instead of a signal that kills it.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Result r{std::stoi(dir.Read("status")), dir.Read("stderr.txt")};
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("cannot write report " + dir.File("report.json") + ": File too large"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(dir.Read("report.json"), "{\"frames\": 1}\n");
    // Matches by prefix, so a temporary name with any ending is caught, while report.json itself
    // passes.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind("report.json.tmp", 0), std::string::npos)
            << "no temporary file is left: " << e.path();
}

TEST(CommandLine, ALogFileThatFillsUpIsOneWarningOfOurs) {
    testsupport::TempDir dir;
    // Writes to /dev/full fail as on a full disk, though opening it succeeds. The run must
    // therefore go on to status 0, unlike a log path that cannot be opened, which gives 3.
    Result r = RunBrakvale("--headless --max-seconds 0.1 --log /dev/full", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("LOG ERROR"), std::string::npos) << r.err;
    std::string warning = "log: cannot write /dev/full (No space left on device)";
    auto at = r.err.find(warning);
    ASSERT_NE(at, std::string::npos) << r.err;
    // The search starts one character after the first match, so it finds a second warning but not
    // the first one again.
    EXPECT_EQ(r.err.find(warning, at + 1), std::string::npos) << "only once:\n" << r.err;
}

TEST(CommandLine, BrokenDesignerDataStopsBeforePlayWithStatus3) {
    testsupport::TempDir dir;
    std::filesystem::copy(BRAKVALE_SOURCE_DATA_DIR, dir.File("data"),
                          std::filesystem::copy_options::recursive);
    auto levels = nlohmann::json::parse(dir.Read("data/levels.json"));
    // No level template has the number 9. The file stays valid JSON with its usual fields, so the
    // error must come from checking the reference, and the message gives its path in the data.
    levels["levelModels"][0]["prefabId"] = 9;
    dir.Write("data/levels.json", levels.dump());
    // A normal run must refuse the data with the same single line as the explicit check.
    for (const char* mode : {"--check-data", "--headless"}) {
        Result r = RunBrakvale(std::string(mode) + " --data " + dir.File("data"), dir);
        EXPECT_EQ(r.status, 3) << mode;
        EXPECT_EQ(CountLines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("levels.json: $.levelModels[0].prefabId: no level template 9"),
                  std::string::npos)
            << r.err;
    }
}

// The UI's pictures are designer data too, checked though only a window paints them.
TEST(CommandLine, TheDataCheckCoversTheSprites) {
    testsupport::TempDir dir;
    std::filesystem::copy(BRAKVALE_SOURCE_DATA_DIR, dir.File("data"),
                          std::filesystem::copy_options::recursive);
    // The rectangle has only two numbers in "at" where four are needed. The rest of the copied
    // data stays as shipped, so this is the only error to report.
    dir.Write(
        "data/sprites.json",
        R"({"sprites": [{"name": "a", "size": [8, 8], "shapes": [{"shape": "rect", "at": [1, 2]}]}]})");
    Result r = RunBrakvale("--check-data --data " + dir.File("data"), dir);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(CountLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("sprites.json: $.sprites[0].shapes[0].at: expected x, y, width, height"),
              std::string::npos)
        << r.err;
}

// The check covers every scene, not only the game's.
TEST(CommandLine, TheDataCheckCoversEveryScene) {
    testsupport::TempDir dir;
    std::filesystem::copy(BRAKVALE_SOURCE_DATA_DIR, dir.File("data"),
                          std::filesystem::copy_options::recursive);
    // "photo" replaces a scene that is shipped, while "extra" is a new file; finding the mistake
    // in both shows that the check goes by the folder's content and not by a fixed list.
    for (const char* scene : {"photo", "extra"}) {
        dir.Write(std::string("data/scenes/") + scene + ".json",
                  R"({"objects": [{"name": "Stage", "components": [{"type": "Camra"}]}]})");
        Result r = RunBrakvale("--check-data --data " + dir.File("data"), dir);
        EXPECT_EQ(r.status, 3) << scene;
        EXPECT_EQ(CountLines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(std::string("scenes/") + scene +
                             ".json: $.objects[0].components[0].type: unknown component type"),
                  std::string::npos)
            << r.err;
        // Undoes the damage before the next round: the broken file goes, and the shipped photo
        // scene is put back. Otherwise the broken photo scene would still be there when "extra" is
        // tested, and the message might name the wrong file.
        std::filesystem::remove(dir.File(std::string("data/scenes/") + scene + ".json"));
        std::filesystem::copy(std::string(BRAKVALE_SOURCE_DATA_DIR) + "/scenes/photo.json",
                              dir.File("data/scenes/photo.json"),
                              std::filesystem::copy_options::overwrite_existing);
    }
}

TEST(CommandLine, ThePhotoSceneRunsWithoutPlay) {
    testsupport::TempDir dir;
    Result r = RunBrakvale("--headless --scene photo --max-seconds 1 --user-dir " + dir.path() +
                               " --log " + dir.File("log.txt"),
                           dir);
    // The run must succeed first, as the checks below look for things that are absent and would
    // also hold for a run that never started.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("log.txt").find("CURRENT LEVEL INDEX"), std::string::npos);
    EXPECT_FALSE(dir.Exists("analytics.jsonl"));
}

TEST(CommandLine, HelpAndDataCheckSucceed) {
    testsupport::TempDir dir;
    EXPECT_EQ(RunBrakvale("--help", dir).status, 0);
    EXPECT_EQ(RunBrakvale("--check-data", dir).status, 0);
}

// A script written for the window still drives the game in a run without one.
TEST(CommandLine, WindowLinesAreIgnoredWithAWarningWithoutAWindow) {
    testsupport::TempDir dir;
    // Two of the three lines are for a window, which gives the 2 in the warning. The line between
    // them is a game key at the same time as the first, so skipping must not swallow its
    // neighbours.
    dir.Write("input.txt", "0.5 window key Escape\n0.5 key A\n0.6 window click Quit\n");
    Result r = RunBrakvale("--headless --max-seconds 1 --user-dir " + dir.path() + " --input " +
                               dir.File("input.txt") + " --log " + dir.File("log.txt") +
                               " --report " + dir.File("report.json"),
                           dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log = dir.Read("log.txt");
    EXPECT_NE(log.find("input script: 2 window line(s) ignored: this run has no window"),
              std::string::npos)
        << log;
    auto report = nlohmann::json::parse(dir.Read("report.json"));
    EXPECT_EQ(report["restarts"], 1) << "the game's own line played";
    EXPECT_EQ(report["exitReason"], "max-seconds");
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
    // 2 seconds at the default step of 1/60 s are 120 frames.
    EXPECT_EQ(report["frames"], 120);
    EXPECT_NEAR(report["gameSeconds"].get<double>(), 2.0, 1e-6);
    EXPECT_GE(report["wallSeconds"].get<double>(), 0.0);
    EXPECT_EQ(report["restarts"], 1);
    EXPECT_EQ(report["errors"], 0);
    // One start at boot and one after the restart by key A, both on level 0.
    EXPECT_EQ(report["levelStarts"], nlohmann::json::parse("[0, 0]"));
    std::string log = dir.Read("log.txt");
    EXPECT_NE(log.find("CURRENT LEVEL INDEX = 0"), std::string::npos);
    EXPECT_NE(log.find("<color=green>RESTART</color>"), std::string::npos);
    // The user folder is the temporary folder itself, so the store lies beside the log and the
    // report.
    EXPECT_NE(dir.Read("prefs.json").find("\"LevelIndex\": 0"), std::string::npos);

    // Overwrites the store between the runs to show that the next run reads its level from there:
    // the log must name index 2 instead of 0.
    dir.Write("prefs.json", "{\"LevelIndex\": 2}");
    r = RunBrakvale(
        "--headless --max-seconds 0.1 --user-dir " + dir.path() + " --log " + dir.File("log2.txt"),
        dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir.Read("log2.txt").find("CURRENT LEVEL INDEX = 2"), std::string::npos);
}

}  // namespace
