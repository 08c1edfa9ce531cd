#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "support/GameFixture.h"
#include "support/RestartProbe.h"

namespace {

class RestartTest : public testsupport::GameTest {};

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

}  // namespace
