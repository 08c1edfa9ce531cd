// Starts the windowed game under Xvfb, asks it for screenshots and checks the pictures.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

bool HaveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

struct Picture {
    int width = 0, height = 0;
    int distinctColours = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* At(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                                3;
    }
};

// The pixels, and the distinct colours among a coarse sample of them (capped at 16).
Picture Read(const std::string& path) {
    Picture p;
    int comp = 0;
    unsigned char* px = stbi_load(path.c_str(), &p.width, &p.height, &comp, 3);
    if (!px) return p;
    p.rgb.assign(px,
                 px + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    stbi_image_free(px);
    std::vector<unsigned> seen;
    for (int y = 0; y < p.height && seen.size() < 16; y += 7)
        for (int x = 0; x < p.width && seen.size() < 16; x += 7) {
            const unsigned char* q = p.At(x, y);
            unsigned c =
                static_cast<unsigned>(q[0]) << 16 | static_cast<unsigned>(q[1]) << 8 | q[2];
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    p.distinctColours = static_cast<int>(seen.size());
    return p;
}

struct Box {
    int x0, y0, x1, y1;  // pixels, origin top-left, end exclusive
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Pixels that differ between two pictures of the same size, inside and outside `box`.
std::pair<int, int> DifferingPixels(const Picture& a, const Picture& b, const Box& box) {
    int inside = 0, outside = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::memcmp(a.At(x, y), b.At(x, y), 3) != 0)
                ++(box.Contains(x, y) ? inside : outside);
    return {inside, outside};
}

double MeanBrightness(const Picture& p) {
    double sum = 0;
    for (unsigned char c : p.rgb) sum += c;
    return p.rgb.empty() ? 0 : sum / static_cast<double>(p.rgb.size());
}

// Strongly blue pixels (the pause screen's buttons; the town has few) within `box`.
int BluePixels(const Picture& p, const Box& box) {
    int n = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const unsigned char* q = p.At(x, y);
            if (q[2] > q[0] + 80 && q[2] > q[1] + 20) ++n;
        }
    return n;
}

// The trace's records whose text starts with `prefix`, as (t, text).
std::vector<std::pair<double, std::string>> TraceLines(const std::string& trace,
                                                       const std::string& prefix) {
    std::vector<std::pair<double, std::string>> out;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("type", "") != "log") continue;
        std::string text = j.value("text", "");
        if (text.rfind(prefix, 0) == 0) out.push_back({j.value("t", -1.0), text});
    }
    return out;
}

int RunGame(const std::string& args, const testsupport::TempDir& dir) {
    // The GL driver and D-Bus keep allocations until the process ends, which LeakSanitizer
    // would report as the game's own in sanitizer builds.
    // A run stuck on its pause screen ends at the timeout instead of holding up the suite.
    // The X authority file lives in the test's own folder: xvfb-run's temporary folder of its
    // own sometimes failed to be removed under load, and xvfb-run then exits 5 whatever the
    // game returned.
    const testsupport::TempDir x;
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 timeout 240 xvfb-run -a -f " +
                      x.File("xauthority") + " -s \"-screen 0 1280x720x24\" " +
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

// Esc, F1 and the pause screen's buttons are the window's, not the game's: the script's window
// lines press them through the window's own event queue.
TEST(WindowSmokeTest, EscPausesGameTimeUntilResumedAndF1ShowsTheReadout) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth)";
    testsupport::TempDir dir;
    dir.Write("pause.txt",
              "1.0 window shot before.png\n"
              "1.0 window key Escape\n"
              "1.0 window wait 5\n"
              "1.0 window shot paused1.png\n"
              "1.0 window wait 5\n"
              "1.0 window shot paused2.png\n"
              "1.0 window key F1\n"
              "1.0 window wait 3\n"
              "1.0 window shot readout.png\n"
              "1.0 window key F1\n"
              "1.0 window wait 3\n"
              "1.0 window shot paused3.png\n"
              "1.0 window key Escape\n");
    ASSERT_EQ(RunGame("--screen 960x540 --max-seconds 2 --screenshot-at 1.6 --input " +
                          dir.File("pause.txt") + " --trace " + dir.File("trace.jsonl") +
                          " --report " + dir.File("report.json"),
                      dir),
              0)
        << dir.Read("out.txt");

    // Game time stood still from the pause to the resume, and ran on after it.
    auto paused = TraceLines(dir.Read("trace.jsonl"), "window: paused");
    auto resumed = TraceLines(dir.Read("trace.jsonl"), "window: resumed");
    ASSERT_EQ(paused.size(), 1u) << dir.Read("out.txt");
    ASSERT_EQ(resumed.size(), 1u) << dir.Read("out.txt");
    EXPECT_GE(paused[0].first, 1.0);
    EXPECT_EQ(resumed[0].first, paused[0].first);
    // One frame per window line while paused, and the waits' frames.
    auto after = resumed[0].second.find(" after ");
    ASSERT_NE(after, std::string::npos) << resumed[0].second;
    EXPECT_GE(std::atoi(resumed[0].second.c_str() + after + 7), 20) << resumed[0].second;
    auto report = nlohmann::json::parse(dir.Read("report.json"));
    EXPECT_EQ(report.value("exitReason", ""), "max-seconds");
    EXPECT_GE(report.value("gameSeconds", 0.0), 1.99);
    EXPECT_TRUE(dir.Exists("screen1.6.png")) << "played on after the resume";

    Picture before = Read(dir.File("before.png"));
    Picture p1 = Read(dir.File("paused1.png"));
    Picture p2 = Read(dir.File("paused2.png"));
    Picture p3 = Read(dir.File("paused3.png"));
    Picture readout = Read(dir.File("readout.png"));
    for (const Picture* p : {&before, &p1, &p2, &p3, &readout}) {
        ASSERT_EQ(p->width, 960) << dir.Read("out.txt");
        ASSERT_EQ(p->height, 540);
    }
    const Box none{0, 0, 0, 0};
    // Nothing moves under the pause screen.
    EXPECT_EQ(DifferingPixels(p1, p2, none).second, 0) << "the game went on while paused";
    // The pause screen dims the game and shows its buttons in the middle.
    EXPECT_LT(MeanBrightness(p1), 0.8 * MeanBrightness(before));
    const Box middle{330, 170, 630, 370};
    EXPECT_GT(BluePixels(p1, middle), 2000);
    EXPECT_LT(BluePixels(before, middle), 500) << "a few blue shirts and windows at most";
    // F1 adds the readout at the bottom right and nothing else; F1 again takes it away.
    const Box bottomRight{480, 405, 960, 540};
    auto [inside, outside] = DifferingPixels(p1, readout, bottomRight);
    EXPECT_GT(inside, 2000);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(DifferingPixels(p1, p3, none).second, 0);
}

TEST(WindowSmokeTest, QuitOnThePauseScreenEndsTheRunWithExitZero) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth)";
    testsupport::TempDir dir;
    dir.Write("quit.txt",
              "0.5 window key Escape\n"
              "0.5 window wait 3\n"
              "0.5 window click Quit\n");
    ASSERT_EQ(
        RunGame("--screen 960x540 --max-seconds 5 --input " + dir.File("quit.txt") + " --trace " +
                    dir.File("trace.jsonl") + " --report " + dir.File("report.json"),
                dir),
        0)
        << dir.Read("out.txt");
    auto quit = TraceLines(dir.Read("trace.jsonl"), "window: quit from the pause screen");
    ASSERT_EQ(quit.size(), 1u) << dir.Read("out.txt");
    auto report = nlohmann::json::parse(dir.Read("report.json"));
    EXPECT_EQ(report.value("exitReason", ""), "window-closed");
    EXPECT_LT(report.value("gameSeconds", 99.0), 1.0) << "the run ended at the pause";
}

TEST(WindowSmokeTest, ABrokenSpriteFileEndsTheWindowedRunWithStatus3) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth)";
    testsupport::TempDir dir;
    std::filesystem::copy(BRAKVALE_SOURCE_DATA_DIR, dir.File("data"),
                          std::filesystem::copy_options::recursive);
    dir.Write("data/sprites.json", R"({"sprites": [{"name": "a", "like": "a"}]})");
    EXPECT_EQ(RunGame("--max-seconds 1 --data " + dir.File("data"), dir), 3) << dir.Read("out.txt");
    EXPECT_NE(dir.Read("out.txt").find("sprites.json: $.sprites[0].like"), std::string::npos)
        << dir.Read("out.txt");
}

}  // namespace
