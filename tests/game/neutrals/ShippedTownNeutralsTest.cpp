// The townspeople of the shipped levels, booted from the real data: walkers spread out over
// the town, standing townspeople keep their stands, and nobody's path rebuilds the mesh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/math/Vec3.h"
#include "engine/nav/NavMesh.h"
#include "engine/prefs/Prefs.h"
#include "game/core/GameData.h"
#include "game/core/LevelsSettings.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralView.h"
#include "support/GameFixture.h"

namespace {

using Brakvale::GameData;
using Brakvale::Neutral;
using Brakvale::NeutralBehaviorState;

class ShippedTownNeutralsTest : public testsupport::GameTest,
                                public ::testing::WithParamInterface<int> {};

TEST_P(ShippedTownNeutralsTest, TownspeopleWalkOrStandAsTheirLevelSays) {
    engine::Prefs::SetInt("LevelIndex", GetParam());
    engine::LogCapture log;
    Boot();
    Frames(1);
    auto& data = GameData::Instance();
    ASSERT_EQ(data.LevelIndex(), GetParam());
    const bool standing = data.CurLevelModel()->stayingNeutrals;
    const auto people = *data.AllNeutrals();  // a copy: deaths may shrink the list
    ASSERT_EQ(people.size(), 8u);
    std::vector<engine::Vec3> start;
    for (const auto& n : people) {
        EXPECT_TRUE(n->started());
        start.push_back(n->View()->transform().position());
    }
    const int builds = engine::NavMesh::BuildCount();

    RunFor(12.0);
    EXPECT_EQ(engine::NavMesh::BuildCount(), builds) << "paths are asked on the level's mesh";
    int moved = 0;
    for (std::size_t i = 0; i < people.size(); ++i) {
        const Neutral& n = *people[i];
        if (!n.View() || n.state == NeutralBehaviorState::grabbed) continue;  // an enemy's
        const float d = engine::Distance(n.View()->transform().position(), start[i]);
        if (standing && n.state == NeutralBehaviorState::stayAllLevel) {
            EXPECT_LT(d, 0.05f) << "townsperson " << i << " left its stand";
        }
        moved += d > 3.0f ? 1 : 0;
    }
    if (standing) {
        EXPECT_EQ(moved, 0);
    } else {
        EXPECT_GE(moved, 5) << "walkers spread over the town";
    }
    // An error in a townsperson's tick or routine is logged naming it.
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.find("townsperson"), std::string::npos) << line;
        EXPECT_EQ(line.find("Neutral"), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedTownNeutralsTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return "Level" + std::to_string(i.param);
                         });

}  // namespace
