#pragma once
// The game scene as shipped, with its waves left out (no step sequencer) so that a test
// decides when the level is won or lost, or with waves of the test's own; restarts reload the
// same. A recorder notes the
// outcome, screen and analytics events of the trace with their game time, and a tap helper presses
// and releases the pointer over a button as a player would.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/analytics/Analytics.h"
#include "engine/assets/Assets.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/LevelsSettings.h"
#include "support/CodeScenes.h"
#include "support/GameFixture.h"
#include "support/TraceCollector.h"

namespace looptest {

using Brakvale::EventSystem;

struct Record {
    std::string what;
    double t;
};

// The outcome, screen, countdown start, restart and analytics events of the trace, in order, by
// short name: "Win", "ShowLoseScreen", "RestartGame", "LevelFailed 1".
class Recorder {
  public:
    std::vector<Record> Records() const {
        static const std::set<std::string> kWatched = {"MainEventBus.Win",
                                                       "MainEventBus.Lose",
                                                       "MainEventBus.RestartGame",
                                                       "UiEventBus.ShowWinScreen",
                                                       "UiEventBus.ShowLoseScreen",
                                                       "UiEventBus.StartBossTimer",
                                                       "AnalyticsEventBus.LevelStarted",
                                                       "AnalyticsEventBus.LevelComplete",
                                                       "AnalyticsEventBus.LevelFailed",
                                                       "AnalyticsEventBus.LevelRetry"};
        std::vector<Record> out;
        for (const auto& r : trace_.Records()) {
            if (r.type != "event" || !kWatched.count(r.name)) continue;
            std::string what = r.name.substr(r.name.find('.') + 1);
            if (auto level = r.Int("level")) what += " " + std::to_string(*level);
            out.push_back({what, r.t});
        }
        return out;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& r : Records()) out.push_back(r.what);
        return out;
    }
    int Count(const std::string& what) const {
        auto records = Records();
        return static_cast<int>(std::count_if(records.begin(), records.end(),
                                              [&](const Record& r) { return r.what == what; }));
    }
    // Game time of the n-th (0-based) record named `what`; -1 when there is none.
    double TimeOf(const std::string& what, int n = 0) const {
        for (auto& r : Records())
            if (r.what == what && n-- == 0) return r.t;
        return -1;
    }
    void Clear() { trace_.Clear(); }
    const testsupport::TraceCollector& trace() const { return trace_; }

  private:
    testsupport::TraceCollector trace_;
};

// Pointer taps queued by frame: pressed in one frame, released in the next, at one point.
class TapSource final : public engine::InputSource {
  public:
    void TapAt(engine::Vec3 p) { taps_.push_back(p); }
    engine::InputFrame Poll(double) override {
        engine::InputFrame f;
        f.x = last_.x;
        f.y = last_.y;
        if (releasing_) {
            f.pointerUp = true;
            releasing_ = false;
        } else if (!taps_.empty()) {
            last_ = taps_.front();
            taps_.pop_front();
            f.x = last_.x;
            f.y = last_.y;
            f.pointerDown = f.pointerHeld = true;
            releasing_ = true;
        }
        return f;
    }

  private:
    std::deque<engine::Vec3> taps_;
    engine::Vec3 last_{};
    bool releasing_ = false;
};

class LevelLoopTest : public testsupport::GameTest {
  protected:
    static constexpr double kFrame = testsupport::kDt;

    void SetUp() override {
        GameTest::SetUp();
        engine::Analytics::ClearEvents();
        engine::Analytics::SetOutputDir(user.path());
        taps = std::make_shared<TapSource>();
        UseScene();
    }
    void TearDown() override {
        DetachActors();
        engine::Analytics::SetOutputDir("");
        GameTest::TearDown();
    }
    // A blank engine again, for the next case of a table; store and analytics stay.
    void ResetEngine() {
        DetachActors();
        engine::Engine::Reset();
        UseScene();
        recorder.Clear();
    }
    // What a restart does to the actors a test made: they leave every event (the buses
    // outlive the test).
    static void DetachActors() { EventSystem::Instance().MainEvents().Unsubscribe.Raise(); }
    // The game scene, without its step sequencer unless `withWaves`.
    void UseScene() {
        testsupport::UseCodeScenes([this](const std::string& name) {
            auto roots = engine::Assets::LoadSceneFile(name);
            if (!withWaves)
                std::erase_if(roots,
                              [](const auto& r) { return r->name == "LevelsStepController"; });
            return roots;
        });
        engine::Input::SetSource(taps);
    }

    // Loads the scene and runs its start-up frame.
    void Start() {
        Boot();
        Frames(1);
    }
    // Runs frames until `what` has been recorded `count` times, at most `seconds` long.
    bool RunUntil(const std::string& what, double seconds, int count = 1) {
        double end = engine::Time::Now() + seconds;
        while (recorder.Count(what) < count && engine::Time::Now() < end) Frames(1);
        return recorder.Count(what) >= count;
    }
    // `what` was first recorded `seconds` after `since`, to the frame.
    void ExpectSecondsAfter(const std::string& what, double since, double seconds) const {
        double at = recorder.TimeOf(what);
        ASSERT_GE(at, 0.0) << what << " never came";
        EXPECT_NEAR(at - since, seconds, kFrame + 1e-6) << what;
    }
    // Presses and releases the pointer over the button at `path` (two frames).
    void Tap(const std::string& path) {
        auto* go = engine::SceneManager::Instance().Find(path);
        ASSERT_NE(go, nullptr) << path;
        auto* rect = go->GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr) << path;
        taps->TapAt(rect->screenRect().center());
        Frames(2);
    }
    static void Raise(Brakvale::Event<>& e) { e.Raise(); }
    static EventSystem& Events() { return EventSystem::Instance(); }

    // Loads the scene with waves of the test's own for the level to play, and runs its start-up
    // frame. The shipped level list is left as it is.
    void StartWithSteps(std::vector<Brakvale::LevelStep> steps) {
        Boot();
        auto* go = engine::SceneManager::Instance().Find("GameManager");
        ASSERT_NE(go, nullptr);
        auto* gm = go->GetComponent<Brakvale::GameManager>();
        auto levels = std::make_shared<Brakvale::LevelsSettings>(*gm->_levelsSettings);
        std::int32_t index = engine::Prefs::GetInt(Brakvale::GameManager::kLevelIndexKey, 0);
        levels->levelModels.at(static_cast<std::size_t>(index)).steps = std::move(steps);
        gm->_levelsSettings = engine::AssetRef<Brakvale::LevelsSettings>::FromRecord(levels);
        Frames(1);
    }

    bool withWaves = false;
    std::shared_ptr<TapSource> taps;
    Recorder recorder;
};

}  // namespace looptest
