/*
 * Checks that SpawnFactory::GetView picks the template belonging to the requested type and puts a
 * new copy of it into the scene, and that Shuffle keeps the elements and favours no order. The
 * fixture fills GameData with one-object templates that can be told apart by name. The level
 * template also depends on the current level model, so both prefabs and model are set before the
 * first GetView call. The shuffle tests use no fixture and rely only on engine::Random.
 */
#include "game/core/SpawnFactory.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "engine/random/Random.h"
#include "support/EngineFixture.h"

namespace {

using namespace Brakvale;

// A proper component type for which the factory has no template.
class NotAView : public engine::ComponentOf<NotAView> {
public:
    static constexpr const char* kTypeName = "NotAView";
};

template <class T>
engine::Prefab<T> MakeTemplate(const std::string& name) {
    auto root = engine::GameObject::Create(name);
    root->AddComponent<T>();
    // Away from the origin, so a copy that lost its template's transform would be noticed.
    root->transform().SetPosition({1, 2, 3});
    return engine::Prefab<T>::FromObject(root, name);
}

class SpawnFactoryTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto p = std::make_shared<PrefabsSO>();
        p->heroPrefab = MakeTemplate<HeroView>("Hero");
        p->levelPrefabs = {MakeTemplate<LevelView>("LevelA"), MakeTemplate<LevelView>("LevelB")};
        p->neutralPrefab = MakeTemplate<NeutralView>("Neutral");
        for (int i = 0; i < 3; ++i)
            p->neutralModelPrefabs.push_back(MakeTemplate<NeutralModel>("Body" + std::to_string(i)));
        p->enemyViewPrefab = MakeTemplate<EnemyView>("Enemy");
        p->bulletPrefab = MakeTemplate<Bullet>("Bullet");
        levels.levelModels.resize(2);
        // Model 0 keeps its default prefabId and is expected to give LevelA; model 1 selects
        // template 1, LevelB.
        levels.levelModels[1].prefabId = 1;
        auto& d = GameData::Instance();
        d.ReinitAll();
        d.SetPrefabs(p);
        // GameData gets a pointer into `levels`, which is why that is a fixture member. Resizing
        // levelModels after this could leave the pointer dangling.
        d.SetCurLevelModel(&levels.levelModels[0]);
    }
    static std::size_t Objects() { return engine::SceneManager::Instance().ObjectCount(); }
    LevelsSettings levels;
};

TEST_F(SpawnFactoryTest, EachSupportedTypeGetsItsTemplateAsANewRoot) {
    auto check = [](engine::Component* view, const std::string& name) {
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->gameObject().name, name);
        EXPECT_TRUE(view->gameObject().InScene());
        EXPECT_EQ(view->transform().parent(), nullptr);
        EXPECT_EQ(view->transform().position(), (engine::Vec3{1, 2, 3}));
    };
    check(SpawnFactory::GetView<HeroView>(), "Hero");
    check(SpawnFactory::GetView<LevelView>(), "LevelA");
    check(SpawnFactory::GetView<NeutralView>(), "Neutral");
    check(SpawnFactory::GetView<EnemyView>(), "Enemy");
    check(SpawnFactory::GetView<Bullet>(), "Bullet");
    auto* body = SpawnFactory::GetView<NeutralModel>();
    ASSERT_NE(body, nullptr);
    // Any of the three bodies will do, so only the start of the name is checked: rfind with
    // position 0 returns 0 only if the name begins with "Body".
    EXPECT_EQ(body->gameObject().name.rfind("Body", 0), 0u);
    // Six GetView calls gave six objects, so the templates themselves do not count as part of the
    // scene.
    EXPECT_EQ(Objects(), 6u);
}

TEST_F(SpawnFactoryTest, TwoBulletsAreTwoInstances) {
    auto* a = SpawnFactory::GetView<Bullet>();
    auto* b = SpawnFactory::GetView<Bullet>();
    EXPECT_NE(a, b);
    EXPECT_NE(&a->gameObject(), &b->gameObject());
}

TEST_F(SpawnFactoryTest, TheLevelFollowsTheCurrentLevelDescription) {
    EXPECT_EQ(SpawnFactory::GetView<LevelView>()->gameObject().name, "LevelA");
    GameData::Instance().SetCurLevelModel(&levels.levelModels[1]);
    EXPECT_EQ(SpawnFactory::GetView<LevelView>()->gameObject().name, "LevelB");
}

TEST_F(SpawnFactoryTest, AnUnsupportedTypeYieldsNothingAndCreatesNothing) {
    EXPECT_EQ(SpawnFactory::GetView<NotAView>(), nullptr);
    EXPECT_EQ(SpawnFactory::GetView<EnemyModel>(), nullptr);
    EXPECT_EQ(Objects(), 0u);
}

TEST(Shuffle, DrawsNMinusOneNumbersAndKeepsTheElements) {
    for (int n : {0, 1, 2, 5, 10}) {
        std::vector<int> v(static_cast<std::size_t>(n));
        std::iota(v.begin(), v.end(), 0);
        auto before = engine::Random::DrawCount();
        IListExtensions::Shuffle(v);
        // The last element left needs no draw, so five elements take four. Zero is treated apart
        // because n - 1 would be -1 and wrap to a huge unsigned number.
        EXPECT_EQ(engine::Random::DrawCount() - before, static_cast<std::uint64_t>(n > 0 ? n - 1 : 0));
        std::vector<int> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);
    }
}

TEST(Shuffle, EveryOrderOfThreeIsAboutEquallyLikely) {
    engine::Random::Seed(42);
    std::map<std::vector<int>, int> seen;
    const int kRuns = 6000;
    for (int r = 0; r < kRuns; ++r) {
        std::vector<int> v{0, 1, 2};
        IListExtensions::Shuffle(v);
        ++seen[v];
    }
    ASSERT_EQ(seen.size(), 6u);
    // Each order is expected 6000 / 6 = 1000 times with a deviation of about 29, so 150 allows
    // roughly five deviations.
    for (auto& [order, count] : seen) EXPECT_NEAR(count, kRuns / 6, 150);
}

}  // namespace
