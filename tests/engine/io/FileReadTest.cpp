// Reading outside files whole and replacing them atomically.

#include "engine/io/FileRead.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/AtomicWrite.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
// Both parts appear in the error text: the name and the size in bytes make up "larger than the
// 16-byte limit of an input script". The limit is low so that the cases can sit exactly on it and
// one byte past it.
constexpr engine::FileLimit kSmall{"input script", 16};

TEST(FileRead, OnlyRegularFilesWithinTheLimitAreRead) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        // Puts the thing to be read at the given path. The cases that use dir.Write pass just the
        // file name, as it works relative to the folder.
        std::function<void(const std::string&)> make;
        std::string reason;  // empty: read
    } cases[] = {
        {"a file", [&](const std::string& p) { dir.Write(fs::path(p).filename(), "0.5 key A\n"); },
         ""},
        {"exactly the limit",
         [&](const std::string& p) { dir.Write(fs::path(p).filename(), std::string(16, 'x')); },
         ""},
        {"one byte over",
         [&](const std::string& p) { dir.Write(fs::path(p).filename(), std::string(17, 'x')); },
         "larger than the 16-byte limit of an input script"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, "a folder, not a file"},
        // Opening a FIFO for reading would wait for a writer for ever.
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        // Reading on would never end.
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"a link to itself", [](const std::string& p) { fs::create_symlink(p, p); },
         "Too many levels of symbolic links"},
        {"nothing", [](const std::string&) {}, "No such file or directory"},
    };
    int n = 0;
    for (auto& c : cases) {
        // A fresh name for every case keeps the folders, links and FIFOs of earlier ones out of
        // the way.
        std::string name = "f";
        name += std::to_string(n++);
        std::string path = dir.File(name);
        c.make(path);
        // Starts with text in it, so a failed read has to clear it and cannot pass by leaving it
        // untouched.
        std::string out = "stale", why;
        bool ok = engine::ReadRegularFile(path, kSmall, out, why);
        EXPECT_EQ(ok, c.reason.empty()) << c.what << ": " << why;
        if (ok) {
            EXPECT_EQ(out, dir.Read(fs::path(path).filename())) << c.what;
        } else {
            EXPECT_EQ(why, c.reason) << c.what;
            EXPECT_TRUE(out.empty()) << c.what;
        }
    }
}

// What the folder holds besides `name`: a temporary file left behind shows here.
std::vector<std::string> OthersIn(const std::string& folder, const std::string& name) {
    std::vector<std::string> out;
    // Looks at the top level only, and in no fixed order, which does not matter where the expected
    // list is empty.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != name) out.push_back(e.path().filename().string());
    return out;
}

TEST(FileRead, AnAtomicWriteReplacesWholeOrLeavesTheOldFile) {
    testsupport::TempDir dir;
    std::string why;
    // Has to match the temporary name that WriteFileAtomically uses: the target's name, .tmp. and
    // the process id. With another name the obstacles planted below would not be in its way.
    const std::string tmp = "r.json.tmp." + std::to_string(::getpid());
    ASSERT_TRUE(engine::WriteFileAtomically(dir.File("r.json"), "first\n", why)) << why;
    ASSERT_TRUE(engine::WriteFileAtomically(dir.File("r.json"), "second\n", why)) << why;
    EXPECT_EQ(dir.Read("r.json"), "second\n");
    EXPECT_TRUE(OthersIn(dir.path(), "r.json").empty());
    // A stale temporary file (a killed run) or a link planted there is replaced, not followed.
    dir.Write("elsewhere", "keep");
    // Writing through this link would put the new text into elsewhere, which is why that file's
    // contents are checked afterwards.
    fs::create_symlink(dir.File("elsewhere"), dir.File(tmp));
    ASSERT_TRUE(engine::WriteFileAtomically(dir.File("r.json"), "third\n", why)) << why;
    EXPECT_EQ(dir.Read("r.json"), "third\n");
    EXPECT_EQ(dir.Read("elsewhere"), "keep");
    // A failed write leaves the old contents and no temporary file.
    EXPECT_FALSE(engine::WriteFileAtomically(dir.File("no/such/folder/r.json"), "x", why));
    EXPECT_FALSE(why.empty());
    fs::create_directory(dir.File("d"));
    dir.Write("d/r.json", "old");
    // A folder with something in it stands where the temporary file should go. The write has to
    // fail there, before it touches r.json.
    fs::create_directory(dir.File("d/" + tmp));
    dir.Write("d/" + tmp + "/inside", "x");
    EXPECT_FALSE(engine::WriteFileAtomically(dir.File("d/r.json"), "new", why));
    EXPECT_EQ(dir.Read("d/r.json"), "old");
    fs::create_directory(dir.File("e"));
    // Here the temporary file can be written, but it cannot take the place of a folder that is not
    // empty. The failure comes at the last step, so the temporary file has to be removed again.
    fs::create_directory(dir.File("e/r.json"));
    dir.Write("e/r.json/inside", "x");
    EXPECT_FALSE(engine::WriteFileAtomically(dir.File("e/r.json"), "new", why));
    EXPECT_EQ(dir.Read("e/r.json/inside"), "x");
    EXPECT_EQ(OthersIn(dir.File("e"), "r.json"), std::vector<std::string>{});
}

// Two runs of the game saving their preferences at the same moment: every save succeeds and
// the file is always one of the texts written, whole.
TEST(FileRead, ProcessesWritingOneFileAtOnceEachWriteItWhole) {
    testsupport::TempDir dir;
    const std::string path = dir.File("prefs.json");
    constexpr int kWriters = 4, kWrites = 60;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // The children have different process ids and so different temporary names, which keeps
        // them from writing into each other's unfinished files.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Failures are counted and passed on through the exit status, because a failed
            // expectation in the child would not reach the parent's results. The child leaves by
            // _exit, so it does not return into the test and run the cleanup that belongs to the
            // parent.
            int failures = 0;
            // Every writer fills its text with one letter of its own, from a to d, so a mixture of
            // two saves can be recognized.
            const std::string text(4096, static_cast<char>('a' + w));
            for (int i = 0; i < kWrites; ++i) {
                std::string why;
                if (!engine::WriteFileAtomically(path, text, why)) ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // All writers must have finished before the file is read and the folder is searched for
    // leftovers.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    const std::string text = dir.Read("prefs.json");
    ASSERT_EQ(text.size(), 4096u);
    // Which writer came last is not known, so the first letter decides what the rest must be. The
    // size check before it makes sure there is a first letter.
    EXPECT_EQ(text, std::string(4096, text[0]));
    EXPECT_TRUE(OthersIn(dir.path(), "prefs.json").empty());
}

}  // namespace
