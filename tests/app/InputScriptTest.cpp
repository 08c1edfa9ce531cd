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

}  // namespace
