#include <gtest/gtest.h>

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

}  // namespace
