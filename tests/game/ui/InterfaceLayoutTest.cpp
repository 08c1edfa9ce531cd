// The game scene's interface on the screens it is played on: buttons a thumb can hit, kept in
// place by their anchors when the window changes size, nothing on one screen covering
// anything else, and every label's text fitting its box.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UI.h"
#include "engine/ui/Widgets.h"
#include "support/GameFixture.h"

namespace {

using engine::ScreenRect;

// About 9 mm on a phone of 1280×720: the least side of a button.
constexpr float kThumb = 88.0f;
// A generous width per character, as a share of the font size.
constexpr float kCharWidth = 0.6f;

struct Screen {
    int w, h;
};
// A small old phone, the game's default, a full-HD phone and a tall one, all landscape.
const std::vector<Screen> kScreens = {{800, 480}, {1280, 720}, {1920, 1080}, {2340, 1080}};

// What is on show together: the play screen with the manager's buttons, or a result screen
// with them.
const std::vector<std::vector<std::string>> kShownTogether = {
    {"Canvas/MainScreen/HintLbl", "Canvas/MainScreen/TimerLbl",
     "Canvas/MainScreen/NeutralsCountLbl", "Canvas/MainScreen/DeathAvatarsPanel",
     "Canvas/RestartButton", "Canvas/NextLevelButton"},
    {"Canvas/WinScreen/Title", "Canvas/WinScreen/ContinueButton", "Canvas/RestartButton",
     "Canvas/NextLevelButton"},
    {"Canvas/LoseScreen/Title", "Canvas/LoseScreen/TryAgainButton", "Canvas/RestartButton",
     "Canvas/NextLevelButton"},
};

const std::vector<std::string> kButtons = {"Canvas/WinScreen/ContinueButton",
                                           "Canvas/LoseScreen/TryAgainButton",
                                           "Canvas/RestartButton", "Canvas/NextLevelButton"};

class InterfaceLayoutTest : public testsupport::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        Boot();
    }
    void TearDown() override {
        engine::Input::SetScreenSize(1280, 720);
        GameTest::TearDown();
    }
    static ScreenRect RectOf(const std::string& path) {
        auto* go = engine::SceneManager::Instance().Find(path);
        EXPECT_NE(go, nullptr) << path;
        auto* rect = go ? go->GetComponent<engine::RectTransform>() : nullptr;
        EXPECT_NE(rect, nullptr) << path;
        return rect ? rect->screenRect() : ScreenRect{};
    }
    static bool Overlap(const ScreenRect& a, const ScreenRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    }
};

TEST_F(InterfaceLayoutTest, ButtonsAreThumbSizedAndInsideEveryScreen) {
    for (Screen s : kScreens) {
        engine::Input::SetScreenSize(s.w, s.h);
        for (const auto& path : kButtons) {
            SCOPED_TRACE(path + " on " + std::to_string(s.w) + "x" + std::to_string(s.h));
            ScreenRect r = RectOf(path);
            EXPECT_GE(r.width, kThumb);
            EXPECT_GE(r.height, kThumb);
            EXPECT_GE(r.x, 0.0f);
            EXPECT_GE(r.y, 0.0f);
            EXPECT_LE(r.x + r.width, static_cast<float>(s.w));
            EXPECT_LE(r.y + r.height, static_cast<float>(s.h));
        }
    }
}

TEST_F(InterfaceLayoutTest, ButtonsKeepTheirPlaceWhenTheWindowIsResized) {
    engine::Input::SetScreenSize(1280, 720);
    std::vector<ScreenRect> before;
    for (const auto& path : kButtons) before.push_back(RectOf(path));
    for (Screen s : kScreens) {
        engine::Input::SetScreenSize(s.w, s.h);
        for (std::size_t i = 0; i < kButtons.size(); ++i) {
            SCOPED_TRACE(kButtons[i] + " on " + std::to_string(s.w) + "x" + std::to_string(s.h));
            ScreenRect a = before[i], b = RectOf(kButtons[i]);
            EXPECT_FLOAT_EQ(b.width, a.width) << "same size";
            EXPECT_FLOAT_EQ(b.height, a.height);
            // The same share of the screen to the left of it, or the same margin to its
            // right edge: the button stays where its anchors hold it.
            float shareBefore = (a.x + a.width * 0.5f) / 1280.0f;
            float share = (b.x + b.width * 0.5f) / static_cast<float>(s.w);
            float marginBefore = 1280.0f - (a.x + a.width), margin = s.w - (b.x + b.width);
            EXPECT_TRUE(std::abs(share - shareBefore) < 1e-4f ||
                        std::abs(margin - marginBefore) < 1e-3f)
                << "centre share " << share << " was " << shareBefore << ", right margin " << margin
                << " was " << marginBefore;
            float topBefore = 720.0f - (a.y + a.height), top = s.h - (b.y + b.height);
            float midBefore = (a.y + a.height * 0.5f) / 720.0f;
            float mid = (b.y + b.height * 0.5f) / static_cast<float>(s.h);
            EXPECT_TRUE(std::abs(top - topBefore) < 1e-3f || std::abs(mid - midBefore) < 1e-4f)
                << "top margin " << top << " was " << topBefore;
        }
    }
}

TEST_F(InterfaceLayoutTest, NothingShownTogetherOverlaps) {
    for (Screen s : kScreens) {
        engine::Input::SetScreenSize(s.w, s.h);
        for (const auto& group : kShownTogether) {
            for (std::size_t i = 0; i < group.size(); ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    EXPECT_FALSE(Overlap(RectOf(group[i]), RectOf(group[j])))
                        << group[i] << " covers " << group[j] << " on " << s.w << "x" << s.h;
                }
            }
        }
    }
}

TEST_F(InterfaceLayoutTest, EveryLabelFitsItsBoxOnTheSmallestScreen) {
    engine::Input::SetScreenSize(kScreens.front().w, kScreens.front().h);
    int labels = 0;
    std::function<void(engine::GameObject&, const std::string&)> visit =
        [&](engine::GameObject& go, const std::string& path) {
            if (auto* text = go.GetComponent<engine::Text>()) {
                ++labels;
                // Unscaled: the countdown label is hidden by a zero scale.
                engine::Vec3 size = go.GetComponent<engine::RectTransform>()->rectSize();
                float needed = kCharWidth * static_cast<float>(text->fontSize) *
                               static_cast<float>(text->text.size());
                EXPECT_LE(needed, size.x) << path << ": \"" << text->text << "\"";
                EXPECT_LE(static_cast<float>(text->fontSize), size.y) << path;
            }
            for (auto& c : go.transform().Children()) visit(*c, path + "/" + c->name);
        };
    auto* canvas = engine::SceneManager::Instance().Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    visit(*canvas, "Canvas");
    EXPECT_GE(labels, 9);
}

TEST_F(InterfaceLayoutTest, ATapOnTheManagersButtonsReachesThemOverAResultScreen) {
    auto* lose = engine::SceneManager::Instance().Find("Canvas/LoseScreen");
    ASSERT_NE(lose, nullptr);
    lose->SetActive(true);
    for (const char* path : {"Canvas/RestartButton", "Canvas/NextLevelButton"}) {
        engine::Button* hit = engine::UI::ButtonAt(RectOf(path).center());
        ASSERT_NE(hit, nullptr) << path;
        EXPECT_EQ(&hit->gameObject(), engine::SceneManager::Instance().Find(path)) << path;
    }
}

}  // namespace
