// Every shipped level builds its navigation mesh from the grid of columns (the fast path of the
// first start) and its flat detail mesh, and that mesh is byte for byte the one Recast's own
// stages make.

#include <gtest/gtest.h>

#include <vector>

#include "engine/nav/NavInternal.h"
#include "engine/nav/NavMeshBuild.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Scene.h"
#include "game/core/PrefabsSO.h"
#include "game/level/Level.h"
#include "support/GameFixture.h"

namespace {

using engine::nav_detail::BuildPath;

std::vector<unsigned char> Bytes(const engine::nav_detail::NavTile& t) {
    return {t.data.get(), t.data.get() + t.size};
}

class ShippedNavMeshTest : public testsupport::GameTest {};

TEST_F(ShippedNavMeshTest, EveryLevelsMeshIsBuiltDirectlyAndEqualsRecastsOwn) {
    engine::AssetRef<Brakvale::PrefabsSO> prefabs;
    prefabs.Load("prefabs.json");
    ASSERT_FALSE(prefabs->levelPrefabs.empty());
    for (const auto& t : prefabs->levelPrefabs) {
        SCOPED_TRACE(t.path());
        engine::Engine::Reset();
        ASSERT_NE(engine::Instantiate(t), nullptr);
        const auto layout = engine::nav_detail::CurrentLayout();
        const auto direct = engine::nav_detail::BuildNavTile(layout, BuildPath::Direct);
        const auto recast = engine::nav_detail::BuildNavTile(layout, BuildPath::RecastOnly);
        EXPECT_TRUE(direct.direct);
        EXPECT_TRUE(direct.gridContours);
        EXPECT_TRUE(direct.flatDetail);
        ASSERT_NE(recast.data, nullptr);
        EXPECT_TRUE(Bytes(direct) == Bytes(recast));
        const auto contours = engine::nav_detail::BuildContoursBothWays(layout);
        EXPECT_TRUE(contours.grid);
        EXPECT_TRUE(contours.gridContours == contours.recastContours);
    }
}

}  // namespace
