// Starts the windowed game under Xvfb, asks it for screenshots and checks the pictures.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace {

bool HaveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

struct Picture {
    int width = 0, height = 0;
    int distinctColours = 0;
};

// Distinct colours among a coarse sample of pixels (capped at 16).
Picture Read(const std::string& path) {
    Picture p;
    int comp = 0;
    unsigned char* px = stbi_load(path.c_str(), &p.width, &p.height, &comp, 3);
    if (!px) return p;
    std::vector<unsigned> seen;
    for (int y = 0; y < p.height && seen.size() < 16; y += 7)
        for (int x = 0; x < p.width && seen.size() < 16; x += 7) {
            const unsigned char* q =
                px + (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                      static_cast<std::size_t>(x)) *
                         3;
            unsigned c =
                static_cast<unsigned>(q[0]) << 16 | static_cast<unsigned>(q[1]) << 8 | q[2];
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    p.distinctColours = static_cast<int>(seen.size());
    stbi_image_free(px);
    return p;
}

int RunGame(const std::string& args, const testsupport::TempDir& dir) {
    // The GL driver and D-Bus keep allocations until the process ends, which LeakSanitizer
    // would report as the game's own in sanitizer builds.
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s \"-screen 0 1280x720x24\" " +
                      std::string(BRAKVALE_BINARY) + " --mute --user-dir " + dir.path() + " " +
                      args + " >" + dir.File("out.txt") + " 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowSmokeTest, WindowedGameWritesScreenshotsOfTheWindowSize) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth)";
    testsupport::TempDir dir;
    ASSERT_EQ(RunGame("--screen 960x540 --max-seconds 3 --screenshot-at 1.5", dir), 0)
        << dir.Read("out.txt");
    Picture p = Read(dir.File("screen1.5.png"));
    EXPECT_EQ(p.width, 960) << dir.Read("out.txt");
    EXPECT_EQ(p.height, 540);
    EXPECT_GT(p.distinctColours, 3) << "a flat picture: nothing was drawn";
    EXPECT_FALSE(dir.Exists("screen1.5.png.part"));
}

TEST(WindowSmokeTest, OffscreenHeadlessRunRendersOnFixedFrames) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth)";
    testsupport::TempDir dir;
    ASSERT_EQ(RunGame("--headless --render --max-seconds 1 --screenshot-at 0.5,1 --report " +
                          dir.File("report.json"),
                      dir),
              0)
        << dir.Read("out.txt");
    for (const char* name : {"screen0.5.png", "screen1.png"}) {
        Picture p = Read(dir.File(name));
        EXPECT_EQ(p.width, 1280) << name;
        EXPECT_EQ(p.height, 720) << name;
        EXPECT_GT(p.distinctColours, 3) << name;
    }
    std::string report = dir.Read("report.json");
    EXPECT_NE(report.find("\"frames\": 60"), std::string::npos) << report;
    EXPECT_NE(report.find("frameMsMedian"), std::string::npos) << report;
}

}  // namespace
