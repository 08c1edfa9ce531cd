/*
 * Tests the registry of run-time collections and level data over its life: fresh, rebuilt by
 * ReinitAll, and emptied by the first Unsubscribe. The two resets differ, and the tests tell them
 * apart by holding on to a collection and looking at it afterwards.
 */
#include "game/core/GameData.h"

#include <gtest/gtest.h>

#include "game/core/EventSystem.h"
#include "game/core/LevelsSettings.h"
#include "game/core/PrefabsSO.h"

namespace {

using Brakvale::EventSystem;
using Brakvale::GameData;

// The registry is a process singleton; each test runs in a child process to see it fresh.
template <class F>
void InFreshProcess(F body) {
    // Failed checks inside the child are not seen by the parent, so the child turns them into exit
    // code 1, and the parent accepts only 0.
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GameDataDeathTest, AFreshRegistryHasNoCollections) {
    InFreshProcess([] {
        auto& d = GameData::Instance();
        EXPECT_EQ(d.AllNeutrals(), nullptr);
        EXPECT_EQ(d.AllEnemies(), nullptr);
        EXPECT_EQ(d.EnemyViews(), nullptr);
        EXPECT_EQ(d.Bullets(), nullptr);
        EXPECT_EQ(d.NeutralViews(), nullptr);
        EXPECT_EQ(d.BulletHitEffects(), nullptr);
        EXPECT_FALSE(d.Outliners().has_value());
        // The first call to Instance subscribes the registry, which accounts for the single
        // handler.
        EXPECT_EQ(EventSystem::Instance().MainEvents().Unsubscribe.Count(), 1u);
    });
}

TEST(GameDataDeathTest, ReinitAllMakesNewCollectionsAndKeepsTheDesignerData) {
    InFreshProcess([] {
        auto& d = GameData::Instance();
        auto prefabs = std::make_shared<Brakvale::PrefabsSO>();
        auto levels = std::make_shared<Brakvale::LevelsSettings>();
        levels->levelModels.resize(3);
        d.ReinitAll();
        d.SetPrefabs(prefabs);
        d.SetLevels(levels);
        // A pointer into the levels' vector, so that vector must not be resized while it is in
        // use.
        d.SetCurLevelModel(&levels->levelModels[2]);
        d.SetLevelIndex(2);
        d.SetOutliners(GameData::OutlinerArray{});
        // This second owner keeps the old collection after ReinitAll, which makes it possible to
        // see that it still has its one entry.
        auto oldBullets = d.Bullets();
        oldBullets->push_back({});
        d.ReinitAll();
        EXPECT_NE(d.Bullets(), oldBullets);
        EXPECT_TRUE(d.Bullets()->empty());
        EXPECT_EQ(oldBullets->size(), 1u) << "replaced, not emptied";
        EXPECT_EQ(d.LevelIndex(), 0);
        EXPECT_FALSE(d.Outliners().has_value());
        EXPECT_EQ(d.Prefabs(), prefabs);
        EXPECT_EQ(d.Levels(), levels);
        // ReinitAll sets the index back to 0 but leaves this pointer alone, so the two need not
        // agree until both are set again.
        EXPECT_EQ(d.CurLevelModel(), &levels->levelModels[2]);
    });
}

TEST(GameDataDeathTest, OnlyTheFirstUnsubscribeEmptiesTheRegistry) {
    InFreshProcess([] {
        auto& d = GameData::Instance();
        auto& unsub = EventSystem::Instance().MainEvents().Unsubscribe;
        d.ReinitAll();
        auto bullets = d.Bullets();
        bullets->push_back({});
        d.SetLevelIndex(2);
        unsub.Raise();
        // The same pointer comes back, so code that already holds the collection sees it emptied.
        // ReinitAll would leave such a holder with the old, filled one.
        EXPECT_EQ(d.Bullets(), bullets) << "emptied in place";
        EXPECT_TRUE(bullets->empty());
        EXPECT_EQ(d.LevelIndex(), 0);
        EXPECT_EQ(unsub.Count(), 0u) << "the handler removed itself";
        // The registry has no handler left at this point, so the second raise must change neither
        // the collection nor the index.
        bullets->push_back({});
        d.SetLevelIndex(1);
        unsub.Raise();
        EXPECT_EQ(bullets->size(), 1u) << "later restarts leave it to ReinitAll";
        EXPECT_EQ(d.LevelIndex(), 1);
    });
}

}  // namespace
