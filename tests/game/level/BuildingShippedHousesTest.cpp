// The houses of the shipped levels, booted from the real data, burn down as fire enemies see
// them: every window, one every 2 seconds, the townsperson's window without fire.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/prefs/Prefs.h"
#include "game/core/GameData.h"
#include "game/level/Building.h"
#include "game/level/Level.h"
#include "support/GameFixture.h"

namespace {

using Brakvale::Building;
using Brakvale::GameData;

// The parameter is the level index, so each shipped level becomes a test of its own and a failure
// names its level.
class BuildingShippedHousesTest : public testsupport::GameTest,
                                  public ::testing::WithParamInterface<int> {};

TEST_P(BuildingShippedHousesTest, EveryHouseBurnsWindowByWindowToTheEnd) {
    // Stored before Boot so that start-up finds the index and builds that level.
    engine::Prefs::SetInt("LevelIndex", GetParam());
    Boot();
    Frames(1);
    const auto& houses = GameData::Instance().CurLevel()->View()->allBuildings;
    ASSERT_FALSE(houses.empty());
    for (std::size_t h = 0; h < houses.size(); ++h) {
        Building* b = houses[h].Get();
        ASSERT_NE(b, nullptr) << "house " << h;
        SCOPED_TRACE(b->gameObject().name);
        ASSERT_GT(b->WindowCount(), 0);
        // The loops below walk fireEffects and use the same index into windows, so windows must be
        // at least as long.
        ASSERT_GE(b->windows.size(), b->fireEffects.size());
        EXPECT_TRUE(b->attackPosition);
        for (std::size_t i = 0; i < b->fireEffects.size(); ++i) {
            EXPECT_FALSE(b->fireEffects[i]->activeSelf()) << "fire " << i;
            EXPECT_TRUE(b->windows[i]->activeSelf()) << "window " << i;
        }
        if (b->curNeutral) {
            EXPECT_TRUE(b->curNeutral->anim) << "the window townsperson's body";
        }
        // All the houses are lit in the same frame, so one wait, sized for the largest, covers
        // them all.
        EXPECT_TRUE(b->StartFire(2.0f));
    }
    int most = 0;
    for (const auto& h : houses) most = std::max(most, h->WindowCount());
    // With five windows at most, this is 13.5 s: the last opens at 10 s, and a townsperson in it
    // dies 3 s later, leaving half a second to spare.
    RunFor(2.0 * most + 3.5);
    for (const auto& h : houses) {
        const Building& b = *h;
        SCOPED_TRACE(b.gameObject().name);
        EXPECT_TRUE(b.fullFire);
        EXPECT_EQ(b.firedHoles, b.WindowCount());
        for (std::size_t i = 0; i < b.fireEffects.size(); ++i) {
            // An index of -1, or one past the last window, equals no i, so every window is then
            // expected to show fire.
            const bool person = static_cast<int>(i) == b.humanShowingIndex;
            EXPECT_EQ(b.fireEffects[i]->activeSelf(), !person) << "fire " << i;
            EXPECT_FALSE(b.windows[i]->activeSelf()) << "window " << i;
        }
        if (b.curNeutral) {
            // Only the opening of the townsperson's own window brings the death; with an index
            // outside the windows the body is still waving at the end.
            const bool shows = b.humanShowingIndex >= 0 && b.humanShowingIndex < b.WindowCount();
            EXPECT_EQ(b.curNeutral->anim->currentStateName(), shows ? "Die" : "Wave");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, BuildingShippedHousesTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return "Level" + std::to_string(i.param);
                         });

}  // namespace
