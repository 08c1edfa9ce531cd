/*
 * Records two progression events at a known time and checks that they appear both in the in-memory
 * list and as one JSON object per line in analytics.jsonl. The output directory and the event list
 * are static state of engine::Analytics, so the fixture resets both after each test.
 */
#include "engine/analytics/Analytics.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace {

class AnalyticsTest : public testsupport::EngineTest {
  protected:
    void TearDown() override {
        engine::Analytics::SetOutputDir("");
        engine::Analytics::ClearEvents();
        EngineTest::TearDown();
    }
};

TEST_F(AnalyticsTest, ProgressionEventsGoToMemoryAndOneJsonLineEach) {
    testsupport::TempDir dir;
    engine::Analytics::SetOutputDir(dir.path());
    engine::Analytics::Initialize();
    engine::Analytics::ClearEvents();
    // Thirty frames of 1/60 s put the clock at 0.5 s, which the first row must carry as its time.
    Frames(30);
    engine::Analytics::Progression(engine::ProgressionStatus::Start, "Level_0");
    engine::Analytics::Progression(engine::ProgressionStatus::Attempts, "Level_2");
    ASSERT_EQ(engine::Analytics::Events().size(), 2u);
    EXPECT_EQ(engine::Analytics::Events()[1].status, engine::ProgressionStatus::Attempts);
    // Pins the number behind the enumerator, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(engine::ProgressionStatus::Attempts), 4);

    std::istringstream lines(dir.Read("analytics.jsonl"));
    std::string line;
    std::vector<nlohmann::json> rows;
    while (std::getline(lines, line)) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0]["time"].get<double>(), 0.5, 1e-9);
    EXPECT_EQ(rows[0]["status"], "start");
    EXPECT_EQ(rows[0]["name"], "Level_0");
    EXPECT_EQ(rows[1]["status"], "attempts");
}

}  // namespace
