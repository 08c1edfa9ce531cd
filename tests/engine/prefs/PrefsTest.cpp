#include "engine/prefs/Prefs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log/Log.h"
#include "support/TempDir.h"

namespace {

using engine::Prefs;

class PrefsTest : public ::testing::Test {
  protected:
    void TearDown() override { Prefs::OpenInMemory(); }
    testsupport::TempDir dir;
};

TEST_F(PrefsTest, ValuesPersistAndEachWriteIsComplete) {
    ASSERT_TRUE(Prefs::Open(dir.path()));
    EXPECT_FALSE(Prefs::HasKey("LevelIndex"));
    Prefs::SetInt("LevelIndex", 2);
    EXPECT_FALSE(dir.Exists("prefs.json.tmp")) << "the temporary file is renamed into place";
    ASSERT_TRUE(Prefs::Open(dir.path()));
    EXPECT_EQ(Prefs::GetInt("LevelIndex"), 2);
    Prefs::DeleteAll();
    ASSERT_TRUE(Prefs::Open(dir.path()));
    EXPECT_FALSE(Prefs::HasKey("LevelIndex"));
}

TEST_F(PrefsTest, ADamagedFileIsKeptAsideWithOneWarningAndPlayGoesOnEmpty) {
    const char* damaged[] = {"{\"LevelIndex\": 2", "[1, 2]", "{\"LevelIndex\": \"two\"}",
                             "{\"LevelIndex\": 99999999999}",
                             "{\"LevelIndex\": 18446744073709551615}"};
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
        Prefs::SetInt("LevelIndex", 1);
        EXPECT_NE(dir.Read("prefs.json").find("\"LevelIndex\": 1"), std::string::npos);
    }
}

TEST_F(PrefsTest, AnUncreatableFolderIsReported) {
    dir.Write("file", "x");
    std::string err;
    EXPECT_FALSE(Prefs::Open(dir.File("file/sub"), &err));
    EXPECT_FALSE(err.empty());
}

}  // namespace
