#include "app/InputScript.h"

#include <gtest/gtest.h>

namespace {

TEST(InputScript, ParsesEventsAndComments) {
    // Saved by an editor that starts files with a byte-order mark.
    app::ScriptError err;
    auto events = app::ParseInputScript(
        "\xEF\xBB\xBF# warm-up\n"
        "0.50 down 640 360     # press\n"
        "\n"
        "0.60 move 700 380\n"
        "2.00 up\n"
        "2.00 key A\n"
        "4 click Canvas/WinScreen/ContinueButton\n",
        err);
    ASSERT_TRUE(events) << err.line << ": " << err.reason;
    ASSERT_EQ(events->size(), 5u);
    EXPECT_EQ((*events)[0].kind, app::ScriptEvent::Kind::Down);
    EXPECT_FLOAT_EQ((*events)[0].x, 640);
    EXPECT_EQ((*events)[2].kind, app::ScriptEvent::Kind::Up) << "same time: file order";
    EXPECT_EQ((*events)[3].key, engine::Key::A);
    EXPECT_EQ((*events)[4].path, "Canvas/WinScreen/ContinueButton");
    // A mark on the first line only; the first event may follow it directly.
    ASSERT_TRUE(
        app::ParseInputScript("\xEF\xBB\xBF"
                              "1 key A\n",
                              err))
        << err.reason;
}

TEST(InputScript, AMalformedLineIsNamed) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"abc down 1 2", 1},
        {"1.0 jump", 1},
        {"0.5 down 1\n", 1},
        {"# ok\n1.0 key Q", 2},
        {"1 up\n2 move 1 x", 2},
        {"-1 key A", 1},
        {"1 click", 1},
        {"1.0", 1},
        // A coordinate beyond the float range would become infinity.
        {"1 down 1e39 2", 1},
        {"1 down 5 -1e39", 1},
        {"1 move 1 2\n2 up 3e38 1e300", 2},
        // Out of order: the line that goes back in time is named.
        {"3.00 key A\n2.00 up\n", 2},
        {"1 key A\n1 key D\n0.5 key A", 3},
        // A mark only at the very start of the file.
        {"1 key A\n\xEF\xBB\xBF"
         "2 key A",
         2},
        // Control characters and long words never spill into the message.
        {"1 \x1b[2Jjump", 1},
        // Window lines: only the window's own keys and the pause screen's buttons; a shot is
        // a plain file name in the user folder.
        {"1 window", 1},
        {"1 window key A", 1},
        {"1 window key", 1},
        {"1 window click Continue", 1},
        {"1 window shot ../up.png", 1},
        {"1 window shot /tmp/x.png", 1},
        {"1 window shot .png", 1},
        {"1 window shot picture.bmp", 1},
        {"1 window wait 0", 1},
        {"1 window wait 2.5", 1},
        {"1 window wait", 1},
        {"1 window jump 3", 1},
    };
    for (auto& c : cases) {
        app::ScriptError err;
        EXPECT_FALSE(app::ParseInputScript(c.text, err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_FALSE(err.reason.empty());
        for (char ch : err.reason) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << err.reason;
    }
}

TEST(InputScript, TheSourceDeliversEdgesOnceAndKeepsTheHeldPointer) {
    app::ScriptError err;
    auto events = app::ParseInputScript("0.1 down 10 20\n0.2 move 30 40\n0.3 up\n0.3 key D\n", err);
    app::ScriptInputSource src(*events);
    auto f0 = src.Poll(0.05);
    EXPECT_FALSE(f0.pointerDown || f0.pointerHeld);
    auto f1 = src.Poll(0.1);
    EXPECT_TRUE(f1.pointerDown && f1.pointerHeld);
    auto f2 = src.Poll(0.2);
    EXPECT_FALSE(f2.pointerDown);
    EXPECT_TRUE(f2.pointerHeld);
    EXPECT_FLOAT_EQ(f2.x, 30);
    auto f3 = src.Poll(0.3);
    EXPECT_TRUE(f3.pointerUp);
    EXPECT_FALSE(f3.pointerHeld);
    EXPECT_EQ(f3.keysDown, (std::vector<engine::Key>{engine::Key::D}));
    EXPECT_TRUE(src.Poll(0.4).keysDown.empty());
    EXPECT_TRUE(src.Finished());
}

TEST(InputScript, WindowLinesAreForTheWindowNotTheGame) {
    app::ScriptError err;
    auto events = app::ParseInputScript(
        "1 window key Escape\n"
        "1 window key F1\n"
        "1 key A\n"
        "1 window click Quit\n"
        "1 window shot pause-1.png\n"
        "1 window wait 12\n",
        err);
    ASSERT_TRUE(events) << err.line << ": " << err.reason;
    auto lines = app::WindowLines(*events);
    ASSERT_EQ(lines.size(), 5u);
    using K = app::WindowLine::Kind;
    EXPECT_EQ(lines[0].window.kind, K::Key);
    EXPECT_EQ(lines[0].window.name, "Escape");
    EXPECT_EQ(lines[1].window.name, "F1");
    EXPECT_EQ(lines[2].window.kind, K::Click);
    EXPECT_EQ(lines[2].window.name, "Quit");
    EXPECT_EQ(lines[2].line, 4);
    EXPECT_EQ(lines[3].window.kind, K::Shot);
    EXPECT_EQ(lines[3].window.name, "pause-1.png");
    EXPECT_EQ(lines[4].window.kind, K::Wait);
    EXPECT_EQ(lines[4].window.frames, 12);
    // The game sees only its own key.
    app::ScriptInputSource src(*events);
    auto f = src.Poll(1.0);
    ASSERT_EQ(f.keysDown.size(), 1u);
    EXPECT_EQ(f.keysDown[0], engine::Key::A);
    EXPECT_TRUE(f.clicks.empty());
    EXPECT_TRUE(src.Finished());
}

}  // namespace
