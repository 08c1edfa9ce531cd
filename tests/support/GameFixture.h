#pragma once
// Boots the real game scene from the shipped data, with a private user folder.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "game/core/EventSystem.h"
#include "game/core/GameBoot.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace testsupport {

// Presses keys on chosen frames.
class KeySource final : public engine::InputSource {
  public:
    std::map<std::uint64_t, std::vector<engine::Key>> keysAtFrame;
    std::uint64_t frame = 0;
    engine::InputFrame Poll(double) override {
        engine::InputFrame f;
        auto it = keysAtFrame.find(++frame);
        if (it != keysAtFrame.end()) f.keysDown = it->second;
        return f;
    }
};

class GameTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Engine::Boot(Brakvale::GameEngineConfig(BRAKVALE_SOURCE_DATA_DIR));
        ASSERT_TRUE(engine::Prefs::Open(user.path()));
        keys = std::make_shared<KeySource>();
        engine::Input::SetSource(keys);
    }
    void TearDown() override {
        engine::Input::SetSource(nullptr);
        EngineTest::TearDown();
        engine::Prefs::OpenInMemory();
    }
    void Boot() { engine::SceneManager::Instance().LoadSceneNow("game"); }
    // Presses `key` in the n-th frame from now (1 = the next frame).
    void PressIn(std::uint64_t n, engine::Key key) {
        keys->keysAtFrame[keys->frame + n].push_back(key);
    }

    static std::map<std::string, std::size_t> HandlerCounts() {
        std::map<std::string, std::size_t> m;
        Brakvale::EventSystem::Instance().ForEachEvent(
            [&](const std::string& name, std::size_t n) { m[name] = n; });
        return m;
    }

    // Boots, then restarts `times` times through the game's RestartGame event, each after a
    // different number of frames of play (1 to 7), and returns the handler counts of every event
    // right after each start-up (the first one included): the first frame of a scene has run.
    // `duringPlay` runs after every start-up has been counted (tests add what spawns there).
    std::vector<std::map<std::string, std::size_t>> HandlerCountsAcrossRestarts(
        int times, const std::function<void()>& duringPlay = {}) {
        auto& scenes = engine::SceneManager::Instance();
        std::vector<std::map<std::string, std::size_t>> counts;
        Boot();
        for (int i = 0;; ++i) {
            Frames(1);
            counts.push_back(HandlerCounts());
            if (i == times) break;
            if (duringPlay) duringPlay();
            Frames(1 + i % 7);
            const int loads = scenes.LoadCount();
            Brakvale::EventSystem::Instance().MainEvents().RestartGame.Raise();
            while (scenes.LoadCount() == loads) Frames(1);
        }
        return counts;
    }

    TempDir user;
    std::shared_ptr<KeySource> keys;
};

}  // namespace testsupport
