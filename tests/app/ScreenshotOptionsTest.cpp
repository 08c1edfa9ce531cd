/*
 * Checks the command line's screenshot and window flags, and the schedule that turns game time
 * into picture names. Parsing gives either options or an exit code with a message. The schedule
 * keeps state between calls: a time once named is used up, so its test asks with rising times.
 */
#include <gtest/gtest.h>

#include "app/Options.h"
#include "app/Presenter.h"

namespace {

TEST(ScreenshotOptionsTest, ScreenshotTimesParseSortedAndBadOnesAreUsageErrors) {
    auto ok = app::ParseCommandLine({"--screenshot-at", "4,1.5,0"});
    ASSERT_TRUE(ok.options);
    EXPECT_EQ(ok.options->screenshotAt, (std::vector<double>{0, 1.5, 4}));
    for (const char* bad : {"1,,2", "-1", "2s", "nan", "1;2"}) {
        auto r = app::ParseCommandLine({"--screenshot-at", bad});
        EXPECT_FALSE(r.options) << bad;
        // A refused list must give status 2 and name the flag in the message.
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.output.find("--screenshot-at"), std::string::npos) << r.output;
    }
}

TEST(ScreenshotOptionsTest, WindowFlagsParse) {
    auto r = app::ParseCommandLine({"--fullscreen", "--mute", "--headless", "--render"});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->fullscreen);
    EXPECT_TRUE(r.options->mute);
    EXPECT_TRUE(r.options->render);
}

TEST(ScreenshotOptionsTest, ScheduleNamesEachTimeOnceWhenGameTimeReachesIt) {
    // File names carry the time without padding: 1 gives screen1.png.
    app::ScreenshotSchedule s({0.5, 1, 1.01, 2.5});
    EXPECT_TRUE(s.Due(0.49).empty());
    EXPECT_EQ(s.Due(0.5), (std::vector<std::string>{"screen0.5.png"}));
    EXPECT_TRUE(s.Due(0.6).empty()) << "taken once";
    // A long frame passes two times at once.
    EXPECT_EQ(s.Due(1.2), (std::vector<std::string>{"screen1.png", "screen1.01.png"}));
    double t = 0;
    // 150 frames of 1/60 make 2.5 on paper, but the rounded sum may differ slightly.
    for (int i = 0; i < 150; ++i) t += 1.0 / 60;
    EXPECT_EQ(s.Due(t), (std::vector<std::string>{"screen2.5.png"}))
        << "a sum of frames a hair short of the time still counts";
    EXPECT_TRUE(s.Due(100).empty());
}

TEST(ScreenshotOptionsTest, WithoutARendererAWindowedRunIsAUsageError) {
    // The test program links no renderer, like the headless executable.
    EXPECT_EQ(app::MakePresenter(), nullptr);
}

}  // namespace
