#include <gtest/gtest.h>

#include "engine/random/Random.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "support/GameFixture.h"
#include "support/RestartProbe.h"

namespace {

class RestartTest : public testsupport::GameTest {};

// Asks for a restart from the update stage, before the routines of the same frame run: the way
// a button or key A ends an attempt in the frame a wave is due.
class RestartInUpdate final : public engine::ComponentOf<RestartInUpdate> {
  public:
    static constexpr const char* kTypeName = "RestartInUpdate";

  protected:
    void Update() override { Brakvale::EventSystem::Instance().MainEvents().RestartGame.Raise(); }
};

// Once the restart has begun, nothing of the old scene may make a subscriber that misses the
// Unsubscribe and ticks in every later attempt.
TEST_F(RestartTest, ManyRestartsInTheMiddleOfSpawningLeaveTheSameHandlers) {
    auto counts = HandlerCountsAcrossRestarts(20, [] {
        engine::SceneManager::Instance()
            .Roots()
            .front()
            ->AddComponent<testsupport::SubscriberSpawner>();
    });
    ASSERT_EQ(counts.size(), 21u);
    // From the first restart on: the game's data store subscribes once per process, at the
    // first start, and leaves at the first Unsubscribe.
    for (std::size_t i = 2; i < counts.size(); ++i)
        EXPECT_EQ(counts[i], counts[1]) << "start " << i;
}

// The shipped level 0 sends its first wave 3 s after the start. Restarting in each frame around
// it must leave no enemy of the old attempt subscribed.
TEST_F(RestartTest, RestartsInTheFramesAroundARealWaveLeaveTheSameHandlers) {
    auto& scenes = engine::SceneManager::Instance();
    auto restartAfter = [&](int frames) {
        Frames(frames);
        scenes.Roots().front()->AddComponent<RestartInUpdate>();
        const int loads = scenes.LoadCount();
        while (scenes.LoadCount() == loads) Frames(1);
        Frames(1);  // the new attempt's start-up
        return HandlerCounts();
    };
    Boot();
    Frames(1);
    // The game's data store leaves Unsubscribe at the first restart; count from there on.
    const auto first = restartAfter(1);
    constexpr int kWaveFrame = 180;  // 3 s of 1/60 s frames after the start-up frame
    for (int frames = kWaveFrame - 4; frames <= kWaveFrame + 4; ++frames)
        EXPECT_EQ(restartAfter(frames - 1), first) << "restart in frame " << frames;
    // The waves did come in this window: without a restart the same play spawns enemies.
    Frames(kWaveFrame + 4);
    EXPECT_FALSE(Brakvale::GameData::Instance().AllEnemies()->empty());
}

// Booting again (as benchmarks and tests do between plays) is a fresh start: the townspeople and
// enemies of the last boot, held by their subscriptions, must not go on hearing the new boot's
// events. They did: each walked off again at the next start, drawing from the random source, so
// the same seed played differently and the old actors ticked on in every later play.
TEST_F(RestartTest, BootingAgainPlaysTheSameSeedTheSameWay) {
    const auto play = [&] {
        engine::Engine::Boot(Brakvale::GameEngineConfig(BRAKVALE_SOURCE_DATA_DIR));
        engine::Input::SetSource(keys);
        engine::Random::Seed(11);
        Boot();
        Frames(1);
        const auto handlers = HandlerCounts();
        std::vector<std::uint64_t> draws;
        for (int i = 0; i < 300; ++i) {  // past the first wave's spawns (3 s)
            Frames(1);
            draws.push_back(engine::Random::DrawCount());
        }
        EXPECT_FALSE(Brakvale::GameData::Instance().AllEnemies()->empty());
        return std::make_pair(handlers, draws);
    };
    const auto first = play();
    const auto second = play();
    const auto third = play();
    EXPECT_EQ(second.second, first.second);
    EXPECT_EQ(third.second, first.second);
    // The game's data store leaves Unsubscribe at the first farewell; count from there on.
    EXPECT_EQ(third.first, second.first);
}

}  // namespace
