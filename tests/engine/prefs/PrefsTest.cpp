/*
 * Runs the Prefs store against a real temporary folder: values survive reopening, an unusable
 * store is moved aside with one warning, and a folder that cannot be created makes Open fail.
 * Prefs is used through static calls, so its state outlives a single test. Opening the same folder
 * a second time stands in for a restart, because later reads must then come from the file.
 */
#include "engine/prefs/Prefs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "engine/log/Log.h"
#include "support/TempDir.h"

namespace {

using engine::Prefs;

class PrefsTest : public ::testing::Test {
  protected:
    // Runs before dir is destroyed, so the shared store is switched away from the folder while
    // that still exists.
    void TearDown() override { Prefs::OpenInMemory(); }
    testsupport::TempDir dir;
};

TEST_F(PrefsTest, ValuesPersistAndEachWriteIsComplete) {
    ASSERT_TRUE(Prefs::Open(dir.path()));
    EXPECT_FALSE(Prefs::HasKey("LevelIndex"));
    Prefs::SetInt("LevelIndex", 2);
    // An empty folder would pass this loop too; the value read back after reopening is what proves
    // that the file was written.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "prefs.json") << "the temporary file is renamed into place";
    ASSERT_TRUE(Prefs::Open(dir.path()));
    EXPECT_EQ(Prefs::GetInt("LevelIndex"), 2);
    Prefs::DeleteAll();
    ASSERT_TRUE(Prefs::Open(dir.path()));
    EXPECT_FALSE(Prefs::HasKey("LevelIndex"));
}

TEST_F(PrefsTest, ADamagedFileIsKeptAsideWithOneWarningAndPlayGoesOnEmpty) {
    // In order: cut off, not an object at the root, a value of the wrong type, a number too big
    // for 32 bits, and 2^64 - 1, which fits only an unsigned 64-bit integer and would turn into -1
    // if narrowed.
    const char* damaged[] = {"{\"LevelIndex\": 2", "[1, 2]", "{\"LevelIndex\": \"two\"}",
                             "{\"LevelIndex\": 99999999999}",
                             "{\"LevelIndex\": 18446744073709551615}"};
    // Counts the copies already kept. The folder is not emptied between rounds, so the first copy
    // ends in ".damaged", the second in ".damaged.1", and so on.
    int n = 0;
    for (const char* text : damaged) {
        dir.Write("prefs.json", text);
        engine::LogCapture log;
        ASSERT_TRUE(Prefs::Open(dir.path()));
        EXPECT_FALSE(Prefs::HasKey("LevelIndex")) << text;
        EXPECT_EQ(log.Lines().size(), 1u) << text;
        EXPECT_FALSE(dir.Exists("prefs.json"));
        std::string kept =
            n == 0 ? "prefs.json.damaged" : "prefs.json.damaged." + std::to_string(n);
        EXPECT_EQ(dir.Read(kept), text) << "nothing lost, earlier copies not overwritten";
        ++n;
        // The store must accept writes again after the damage, and they must reach a fresh
        // prefs.json.
        Prefs::SetInt("LevelIndex", 1);
        EXPECT_NE(dir.Read("prefs.json").find("\"LevelIndex\": 1"), std::string::npos);
    }
}

// None of these may block, grow memory without end or abort: each is kept aside like a damaged
// store, with one warning naming the reason.
TEST_F(PrefsTest, AStoreThatIsNotAReadableFileIsKeptAsideWithItsReason) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string reason;
    } cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "a folder, not a file"},
        {"a link to itself", [](const std::string& p) { std::filesystem::create_symlink(p, p); },
         "Too many levels of symbolic links"},
        {"too large",
         [&](const std::string&) {
             // Padding with spaces keeps the JSON valid, so only its size can get it refused: 16 +
             // 1048576 + 1 bytes, just over 1 MiB.
             std::string big = "{\"LevelIndex\": 1";
             big.append(std::size_t{1} << 20, ' ');
             dir.Write("prefs.json", big + "}");
         },
         "larger than the 1 MiB limit of a store"},
    };
    for (auto& c : cases) {
        // Copies from an earlier case would push this one to a numbered name, while the check
        // below expects plain "prefs.json.damaged".
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        c.make(dir.File("prefs.json"));
        engine::LogCapture log;
        ASSERT_TRUE(Prefs::Open(dir.path())) << c.what;
        EXPECT_FALSE(Prefs::HasKey("LevelIndex")) << c.what;
        ASSERT_EQ(log.Lines().size(), 1u) << c.what;
        EXPECT_NE(log.Lines()[0].find(c.reason), std::string::npos) << log.Lines()[0];
        // symlink_status looks at the link itself; following the link that points to itself would
        // end in an error instead of finding it.
        EXPECT_TRUE(std::filesystem::symlink_status(dir.File("prefs.json.damaged")).type() !=
                    std::filesystem::file_type::not_found)
            << c.what;
        Prefs::SetInt("LevelIndex", 1);
        EXPECT_NE(dir.Read("prefs.json").find("\"LevelIndex\": 1"), std::string::npos) << c.what;
    }
}

TEST_F(PrefsTest, AnUncreatableFolderIsReported) {
    // A regular file stands where a parent folder is needed, so "file/sub" cannot be created.
    dir.Write("file", "x");
    std::string err;
    EXPECT_FALSE(Prefs::Open(dir.File("file/sub"), &err));
    EXPECT_FALSE(err.empty());
}

}  // namespace
