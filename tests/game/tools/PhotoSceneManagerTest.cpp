// The photo scene saves a screenshot on the frame key D goes down, named by the time.

#include "game/tools/PhotoSceneManager.h"

#include <gtest/gtest.h>

#include "engine/capture/Capture.h"
#include "game/tools/Screenshot.h"
#include "support/GameFixture.h"

namespace {

// Holds key D over chosen frame ranges: down in the first frame of each, held through it.
class HoldSource final : public engine::InputSource {
  public:
    // Both ends are inclusive, and frames count from 1 because Poll increments before comparing.
    // {10, 40} gives one key-down in frame 10 and a held key in frames 10 to 40, 31 in all.
    struct Hold {
        std::uint64_t from, to;
    };
    std::vector<Hold> holds;
    std::uint64_t frame = 0;
    engine::InputFrame Poll(double) override {
        engine::InputFrame f;
        ++frame;
        for (auto& h : holds) {
            if (frame == h.from) f.keysDown.push_back(engine::Key::D);
            if (frame >= h.from && frame <= h.to) f.keysHeld.push_back(engine::Key::D);
        }
        return f;
    }
};

class PhotoSceneManagerTest : public testsupport::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::Capture::SetOutputDir(user.path());
        // Notes the path and reports success without writing an image. The lambda holds `this`, so
        // TearDown removes it before the fixture is destroyed.
        engine::Capture::SetBackend([this](const std::string& path, std::string&) {
            saved.push_back(path);
            return true;
        });
        hold = std::make_shared<HoldSource>();
        engine::Input::SetSource(hold);
    }
    void TearDown() override {
        engine::Capture::SetBackend(nullptr);
        GameTest::TearDown();
    }
    std::vector<std::string> saved;
    std::shared_ptr<HoldSource> hold;
};

TEST_F(PhotoSceneManagerTest, HoldingDSavesOneShotAndALaterPressAnotherByItsTime) {
    // The 120 frames cover both presses. Two saved paths therefore mean that the 30 further frames
    // of the first hold added nothing.
    hold->holds = {{10, 40}, {100, 101}};
    engine::SceneManager::Instance().LoadSceneNow("photo");
    Frames(120);
    ASSERT_EQ(saved.size(), 2u);
    // The press in frame 10 is named by ten frame steps of game time, not by the wall clock.
    EXPECT_EQ(saved[0], user.path() + "/" + Brakvale::ScreenshotFileName(10 * testsupport::kDt));
    EXPECT_EQ(saved[1], user.path() + "/" + Brakvale::ScreenshotFileName(100 * testsupport::kDt));
    EXPECT_NE(saved[0], saved[1]);
}

TEST_F(PhotoSceneManagerTest, FileNamesCarryTheSecondsSinceStart) {
    struct Case {
        double seconds;
        const char* name;
    };
    // Covers zero, padding to three decimals, rounding (12.3456 becomes 12.346) and a time past an
    // hour, which stays in seconds.
    for (Case c : {Case{0, "screen0.000.png"}, Case{1.5, "screen1.500.png"},
                   Case{12.3456, "screen12.346.png"}, Case{3600.25, "screen3600.250.png"}})
        EXPECT_EQ(Brakvale::ScreenshotFileName(c.seconds), c.name);
}

}  // namespace
