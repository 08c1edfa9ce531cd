#pragma once
// The game scene as shipped, with its waves left out (no step sequencer), so that a test
// decides when the level is won or lost; restarts reload the same. A recorder notes the
// outcome, screen and analytics events with their game time, and a tap helper presses and
// releases the pointer over a button as a player would.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "engine/analytics/Analytics.h"
#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "support/GameFixture.h"

namespace looptest {

using Brakvale::EventSystem;

struct Record {
    std::string what;
    double t;
};

// Notes every outcome, screen request, restart and analytics event, in order.
class Recorder {
  public:
    std::vector<Record> records;

    void Attach() {
        auto& e = EventSystem::Instance();
        e.MainEvents().Win.Subscribe(this, &Recorder::Win);
        e.MainEvents().Lose.Subscribe(this, &Recorder::Lose);
        e.MainEvents().RestartGame.Subscribe(this, &Recorder::Restart);
        e.UiEvents().ShowWinScreen.Subscribe(this, &Recorder::WinScreen);
        e.UiEvents().ShowLoseScreen.Subscribe(this, &Recorder::LoseScreen);
        e.AnalyticsEvents().LevelStarted.Subscribe(this, &Recorder::Started);
        e.AnalyticsEvents().LevelComplete.Subscribe(this, &Recorder::Complete);
        e.AnalyticsEvents().LevelFailed.Subscribe(this, &Recorder::Failed);
        e.AnalyticsEvents().LevelRetry.Subscribe(this, &Recorder::Retry);
    }
    void Detach() {
        auto& e = EventSystem::Instance();
        e.MainEvents().Win.Unsubscribe(this, &Recorder::Win);
        e.MainEvents().Lose.Unsubscribe(this, &Recorder::Lose);
        e.MainEvents().RestartGame.Unsubscribe(this, &Recorder::Restart);
        e.UiEvents().ShowWinScreen.Unsubscribe(this, &Recorder::WinScreen);
        e.UiEvents().ShowLoseScreen.Unsubscribe(this, &Recorder::LoseScreen);
        e.AnalyticsEvents().LevelStarted.Unsubscribe(this, &Recorder::Started);
        e.AnalyticsEvents().LevelComplete.Unsubscribe(this, &Recorder::Complete);
        e.AnalyticsEvents().LevelFailed.Unsubscribe(this, &Recorder::Failed);
        e.AnalyticsEvents().LevelRetry.Unsubscribe(this, &Recorder::Retry);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& r : records) out.push_back(r.what);
        return out;
    }
    int Count(const std::string& what) const {
        return static_cast<int>(std::count_if(records.begin(), records.end(),
                                              [&](const Record& r) { return r.what == what; }));
    }
    // Game time of the n-th (0-based) record named `what`; -1 when there is none.
    double TimeOf(const std::string& what, int n = 0) const {
        for (auto& r : records)
            if (r.what == what && n-- == 0) return r.t;
        return -1;
    }
    void Clear() { records.clear(); }

  private:
    void Note(std::string what) { records.push_back({std::move(what), engine::Time::Now()}); }
    void Win() { Note("Win"); }
    void Lose() { Note("Lose"); }
    void Restart() { Note("RestartGame"); }
    void WinScreen() { Note("ShowWinScreen"); }
    void LoseScreen() { Note("ShowLoseScreen"); }
    void Started(std::int32_t l) { Note("LevelStarted " + std::to_string(l)); }
    void Complete(std::int32_t l) { Note("LevelComplete " + std::to_string(l)); }
    void Failed(std::int32_t l) { Note("LevelFailed " + std::to_string(l)); }
    void Retry(std::int32_t l) { Note("LevelRetry " + std::to_string(l)); }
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
        engine::SceneManager::Instance().SetLoader([](const std::string& name) {
            auto roots = engine::Assets::LoadSceneFile(name);
            std::erase_if(roots, [](const auto& r) { return r->name == "LevelsStepController"; });
            return roots;
        });
        taps = std::make_shared<TapSource>();
        engine::Input::SetSource(taps);
        recorder.Attach();
    }
    void TearDown() override {
        recorder.Detach();
        engine::Analytics::SetOutputDir("");
        engine::Assets::InstallSceneLoader();
        GameTest::TearDown();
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

    std::shared_ptr<TapSource> taps;
    Recorder recorder;
};

}  // namespace looptest
