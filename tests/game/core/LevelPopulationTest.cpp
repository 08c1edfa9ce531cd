// The world of one level attempt as start-up builds it: the level, the hero, eight
// townspeople on spawn points or stands, the balloons kept with even odds and the two pools.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "engine/assets/Assets.h"
#include "engine/random/Random.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Scene.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/LevelsSettings.h"
#include "game/core/PrefabsSO.h"
#include "game/hero/Hero.h"
#include "game/level/Level.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralView.h"
#include "support/GameFixture.h"

namespace {

using Brakvale::GameData;
using Brakvale::NeutralBehaviorState;

// A yard of `stands` destinations, `spawns` townsperson spawn points and four balloons.
std::string Yard(int stands, int spawns) {
    // Each point's name goes into two strings: as a quoted reference for a LevelView list and as a
    // child object in `points`. Both must carry the same name, or the reference has nothing to
    // point to.
    std::string points, refsStands, refsSpawns;
    for (int i = 0; i < stands; ++i) {
        std::string n = "Stand" + std::to_string(i);
        // The separator comes before every entry but the first, so two stands give `"Stand0",
        // "Stand1"` and zero stands leave an empty but valid list.
        refsStands += (i ? ", \"" : "\"") + n + "\"";
        // Each object begins with a comma because `points` is appended after the Balloons child.
        // Stand i is at x = -12 + 3i, z = 6, so eight stands run from -12 to 9: inside the 40 by
        // 40 ground, and 3 apart, far more than the tolerance of PointAt.
        points += R"(, {"name": ")" + n + R"(", "transform": {"position": [)" +
                  std::to_string(-12 + 3 * i) + ", 0, 6]}}";
    }
    for (int i = 0; i < spawns; ++i) {
        std::string n = "Spawn" + std::to_string(i);
        refsSpawns += (i ? ", \"" : "\"") + n + "\"";
        // Spawn i is at x = -6 + 6i, z = -6, so two spawns are at -6 and 0. The row is 12 away
        // from the stands in z, so no position can match both a spawn and a stand.
        points += R"(, {"name": ")" + n + R"(", "transform": {"position": [)" +
                  std::to_string(-6 + 6 * i) + ", 0, -6]}}";
    }
    std::string balloons;
    // The count is fixed at four because the gasBalloons list below names B0 to B3 one by one.
    for (int i = 0; i < 4; ++i)
        balloons += std::string(i ? ", " : "") + R"({"name": "B)" + std::to_string(i) +
                    R"(", "tag": "GasBallon", "layer": "Enemy", "transform": {"position": [)" +
                    std::to_string(-9 + 6 * i) + R"(, 0, 12]}, "components": [
            {"type": "GasBallon"}, {"type": "SphereCollider", "radius": 0.8}]})";
    // Stands, spawns and the gate are direct children and are referred to by bare name. The
    // balloons sit one level deeper, hence the `Balloons/B0` form.
    return R"({"name": "Yard", "components": [{"type": "LevelView", "spawnPoints": [)" +
           refsSpawns + R"(], "destinations": [)" + refsStands +
           R"(], "enemiesSpawnPoints": ["Gate"], "grabbedNeutralsDestPos": "Gate",
        "gasBalloons": ["Balloons/B0", "Balloons/B1", "Balloons/B2", "Balloons/B3"]}],
      "children": [
        {"name": "Ground", "components": [
          {"type": "NavMeshSource", "kind": "ground", "size": [40, 0, 40], "center": [0, 0, 0]}]},
        {"name": "Gate", "transform": {"position": [18, 0, 0]}},
        {"name": "Balloons", "children": [)" +
           balloons + "]}" + points + "]}";
}

class LevelPopulationTest : public testsupport::GameTest {
  protected:
    // Boots the game scene with the shipped data, or with one level of the test's own.
    void BootWith(const std::string* yard = nullptr, bool standing = false) {
        // The order matters: the GameManager can be patched only once Boot has loaded its scene,
        // and the patch must be in place before the single frame at the end, which runs the
        // start-up that reads these fields.
        Boot();
        if (yard) {
            auto* gm = FindGameManager();
            ASSERT_NE(gm, nullptr);
            // Only the level list is replaced, and on a copy, so the hero, townspeople and bullets
            // stay the shipped ones and the original record is left as it was.
            auto prefabs = std::make_shared<Brakvale::PrefabsSO>(*gm->prefabs);
            prefabs->levelPrefabs = {engine::Prefab<Brakvale::LevelView>::FromObject(
                engine::Assets::ParseTemplate(*yard, "yard.json"), "yard.json")};
            auto levels = std::make_shared<Brakvale::LevelsSettings>();
            // The data rules ask for at least three level descriptions. All three get the same
            // `standing` flag, so it does not matter which one is current.
            levels->levelModels.resize(3);
            for (auto& m : levels->levelModels) m.stayingNeutrals = standing;
            gm->prefabs = engine::AssetRef<Brakvale::PrefabsSO>::FromRecord(prefabs);
            gm->_levelsSettings = engine::AssetRef<Brakvale::LevelsSettings>::FromRecord(levels);
        }
        Frames(1);
    }
    static Brakvale::GameManager* FindGameManager() {
        for (auto& root : engine::SceneManager::Instance().Roots())
            if (auto* gm = root->GetComponent<Brakvale::GameManager>()) return gm;
        return nullptr;
    }
    // Usable only after start-up has made the current level and its view, since both pointers are
    // followed directly. Fetch it again after every new boot.
    static const Brakvale::LevelView& LevelView() {
        return *GameData::Instance().CurLevel()->View();
    }
    // Index of the point of `points` at `p` (on the ground plane), or -1.
    static int PointAt(const std::vector<engine::Handle<engine::Transform>>& points,
                       engine::Vec3 p) {
        // Height is ignored, and the first point closer than 0.05 wins. A body at (-5.97, 1, -6)
        // is 0.03 from a spawn at (-6, 0, -6), so it counts as standing there.
        for (std::size_t i = 0; i < points.size(); ++i) {
            engine::Vec3 q = points[i]->position();
            if (std::hypot(q.x - p.x, q.z - p.z) < 0.05f) return static_cast<int>(i);
        }
        return -1;
    }
};

TEST_F(LevelPopulationTest, AStartBuildsTheLevelTheHeroEightTownspeopleAndThePools) {
    BootWith();
    auto& d = GameData::Instance();
    ASSERT_NE(d.CurLevel(), nullptr);
    ASSERT_NE(d.CurLevel()->View(), nullptr);
    ASSERT_NE(d.CurHero(), nullptr);
    EXPECT_NE(d.CurHero()->View(), nullptr);
    ASSERT_EQ(d.AllNeutrals()->size(), 8u);
    const auto& spawns = LevelView().spawnPoints;
    for (std::size_t id = 0; id < 8; ++id) {
        const auto& n = d.AllNeutrals()->at(id);
        // Body ids follow the list order from 0 to 7, so no two townspeople share a body.
        EXPECT_EQ(n->BodyId(), static_cast<int>(id));
        EXPECT_EQ(n->state, NeutralBehaviorState::walking);
        ASSERT_NE(n->View(), nullptr);
        EXPECT_TRUE(n->View()->agent->enabled());
        EXPECT_GE(PointAt(spawns, n->View()->transform().position()), 0)
            << "townsperson " << id << " starts on a spawn point (it has not walked yet)";
    }

    auto* gm = FindGameManager();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(d.Bullets()->size(), 100u);
    // Holds addresses, so a bullet listed twice in the pool would leave fewer than 100 entries.
    std::set<const void*> distinct;
    for (const auto& b : *d.Bullets()) {
        ASSERT_TRUE(b);
        EXPECT_FALSE(b->gameObject().activeSelf());
        EXPECT_EQ(b->transform().parent(), gm->bulletsParent.Get());
        distinct.insert(b.Get());
    }
    EXPECT_EQ(distinct.size(), 100u);
    ASSERT_EQ(d.BulletHitEffects()->size(), 50u);
    for (const auto& e : *d.BulletHitEffects()) {
        ASSERT_TRUE(e);
        EXPECT_FALSE(e->activeSelf());
        EXPECT_EQ(e->transform().parent(), gm->bulletHitEffectsParent.Get());
    }
}

TEST_F(LevelPopulationTest, StandingTownspeopleTakeEveryOneOfEightStandsOnce) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // SetUp runs once for all three seeds, so each round resets the engine itself. The seed is
        // set before BootWith because the stands are picked during start-up.
        engine::Engine::Reset();
        engine::Random::Seed(seed);
        // With exactly eight stands for eight townspeople, a single repeat leaves a stand free and
        // `used` below 8.
        std::string yard = Yard(8, 1);
        BootWith(&yard, /*standing=*/true);
        auto& d = GameData::Instance();
        ASSERT_EQ(d.AllNeutrals()->size(), 8u);
        const auto& stands = LevelView().destinations;
        std::set<int> used;
        for (const auto& n : *d.AllNeutrals()) {
            EXPECT_EQ(n->state, NeutralBehaviorState::stayAllLevel);
            int k = PointAt(stands, n->startPosition);
            ASSERT_GE(k, 0) << "startPosition is a stand";
            used.insert(k);
            engine::Vec3 at = n->View()->transform().position();
            EXPECT_NEAR(at.x, n->startPosition.x, 0.05f);
            EXPECT_NEAR(at.z, n->startPosition.z, 0.05f);
            float yaw = n->View()->transform().eulerAngles().y;
            EXPECT_GE(yaw, 0.f);
            EXPECT_LT(yaw, 360.f);
            // A yaw of 123.004 passes, being 0.004 from 123; a yaw of 123.4 is 0.4 away and fails.
            EXPECT_NEAR(yaw, std::round(yaw), 0.01f) << "a whole number of degrees";
        }
        EXPECT_EQ(used.size(), 8u) << "no two townspeople share a stand";
    }
}

TEST_F(LevelPopulationTest, WalkingTownspeopleMayShareASpawnPoint) {
    // Eight townspeople on two spawn points have to share. Three stands are enough here, because
    // the minimum of eight applies to standing levels only.
    std::string yard = Yard(3, 2);
    BootWith(&yard);
    std::map<int, int> perPoint;
    for (const auto& n : *GameData::Instance().AllNeutrals()) {
        EXPECT_EQ(n->state, NeutralBehaviorState::walking);
        int k = PointAt(LevelView().spawnPoints, n->View()->transform().position());
        ASSERT_GE(k, 0);
        ++perPoint[k];
    }
    // Reading a missing key gives 0, so all eight on one point (8 + 0) pass as well. How they
    // split is left open.
    EXPECT_EQ(perPoint[0] + perPoint[1], 8);
}

// Each balloon stays with probability one half, whatever becomes of the others.
TEST_F(LevelPopulationTest, EachBalloonStaysInAboutHalfTheAttemptsIndependently) {
    engine::AssetRef<Brakvale::PrefabsSO> shipped;
    shipped.Load("prefabs.json");
    auto prefabs = std::make_shared<Brakvale::PrefabsSO>(*shipped);
    prefabs->levelPrefabs = {engine::Prefab<Brakvale::LevelView>::FromObject(
        engine::Assets::ParseTemplate(Yard(1, 1), "yard.json"), "yard.json")};
    // GameData is given the address of this local, so it has to outlive the whole loop.
    Brakvale::LevelModel model;
    auto& d = GameData::Instance();
    d.ReinitAll();
    d.SetPrefabs(prefabs);
    d.SetCurLevelModel(&model);
    // The fixed seed makes the 800 attempts repeat exactly, so the statistical bounds below give
    // the same result on each run.
    engine::Random::Seed(7);
    constexpr int kAttempts = 800;
    int kept[4] = {}, bothKept[4][4] = {};
    // Constructing a Level creates its view and settles the balloons at once, so their active
    // flags can be read without running a frame.
    for (int a = 0; a < kAttempts; ++a) {
        Brakvale::Level level;
        bool on[4];
        for (int i = 0; i < 4; ++i) {
            on[i] =
                level.View()->gasBalloons[static_cast<std::size_t>(i)]->gameObject().activeSelf();
            kept[i] += on[i];
        }
        // Only pairs with i < j are counted, six in all; the other cells stay zero and are not
        // read.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) bothKept[i][j] += on[i] && on[j];
        // Clears this attempt's objects, or the yards of all 800 attempts would pile up in the
        // scene.
        engine::SceneManager::Instance().UnloadAll();
    }
    // Binomial(800, 1/2): mean 400, sd 14; pairs: mean 200, sd 12. Bounds at about 4 sd.
    for (int i = 0; i < 4; ++i) {
        // Four deviations are 4 * 14 = 56, which gives 400 - 56 = 344 and 400 + 56 = 456.
        EXPECT_GT(kept[i], 344) << "balloon " << i;
        EXPECT_LT(kept[i], 456) << "balloon " << i;
        for (int j = i + 1; j < 4; ++j) {
            // Single counts cannot show that balloons are linked: two that always stay together
            // would each still be kept about 400 times, but their pair count would be near 400
            // instead of 200. Two that always differ would give 0.
            EXPECT_GT(bothKept[i][j], 150) << i << "," << j;
            EXPECT_LT(bothKept[i][j], 250) << i << "," << j;
        }
    }
}

}  // namespace
