/*
 * Checks what Enemy::Create builds and records for the four enemy types, and what an enemy lets go
 * of when Unsubscribe is raised. A parameterised suite compares the model, health, agent speed and
 * trigger size with a table, then looks the enemy up in GameData. The fixture tests after it cover
 * the random dynamite, the boss countdown and outline pulse, the handler counts around
 * Unsubscribe, and the numbering of enemies. They read shared singletons, so the exact counts need
 * a registry that starts empty.
 */
#include <gtest/gtest.h>

#include "engine/random/Random.h"
#include "game/core/ActorIds.h"
#include "game/enemies/EnemyFixture.h"
#include "support/VecAsserts.h"

namespace enemytest {
namespace {

struct SetupCase {
    EnemyType type;
    const char* body;
    std::int32_t health;
    float speed;
    float triggerRadius;
    float triggerHeight;
    Vec3 triggerCenter;
};

class EnemySetupTest : public EnemyTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(EnemySetupTest, BuildsTheBodyOfItsTypeAndRegistersIt) {
    const SetupCase& c = GetParam();
    auto e = Enemy::Create(c.type);
    EnemyView* v = e->View().Get();
    ASSERT_NE(v, nullptr);
    EnemyModel* model = v->model.Get();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->gameObject().name, c.body);
    EXPECT_EQ(model->transform().parent(), &v->transform());
    testsupport::ExpectNear(model->transform().position(), {0, 0, 0});

    EXPECT_EQ(e->type, c.type);
    EXPECT_EQ(e->startHealth, c.health);
    EXPECT_EQ(e->health, c.health);
    EXPECT_FALSE(e->started);
    EXPECT_FLOAT_EQ(v->agent->speed, c.speed);
    EXPECT_FLOAT_EQ(v->triggerCol->radius, c.triggerRadius);
    EXPECT_FLOAT_EQ(v->triggerCol->height, c.triggerHeight);
    testsupport::ExpectNear(v->triggerCol->center, c.triggerCenter);
    // Parts, and the dynamite below, must point back at the view of this same enemy, since a hit
    // on a part has to be traced to its owner.
    for (const auto& part : model->parts) EXPECT_EQ(part->enemyView, e->View());

    if (c.type == EnemyType::boss) {
        EXPECT_TRUE(model->dynamite.IsNull());
    } else {
        ASSERT_TRUE(model->dynamite);
        EXPECT_EQ(model->dynamite->enemyView, e->View());
    }

    GameData& data = GameData::Instance();
    // An exact size of 1 also catches a double registration, and the assert keeps front() from
    // running on an empty list.
    ASSERT_EQ(data.AllEnemies()->size(), 1u);
    EXPECT_EQ(data.AllEnemies()->front(), e);
    EXPECT_EQ(data.EnemyViews()->at(v), e);
}

INSTANTIATE_TEST_SUITE_P(
    EachType, EnemySetupTest,
    ::testing::Values(
        SetupCase{EnemyType::normal, "EnemyNormal", 3, 1.7f, 0.9f, 2.0f, {0, 1.0f, 0}},
        SetupCase{EnemyType::withClub, "EnemyWithClub", 3, 1.7f, 0.9f, 2.0f, {0, 1.0f, 0}},
        SetupCase{EnemyType::fire, "EnemyFire", 3, 1.7f, 0.9f, 2.0f, {0, 1.0f, 0}},
        SetupCase{EnemyType::boss, "EnemyBoss", 6, 2.1f, 3.5f, 6.0f, {0, 3.5f, 0}}),
    [](const auto& tc) { return std::string(tc.param.body); });

TEST_F(EnemyTest, AboutHalfOfThePlainEnemiesCarryALiveStick) {
    engine::Random::Seed(7);
    int live = 0;
    constexpr int kEnemies = 40;
    for (int i = 0; i < kEnemies; ++i) {
        // i % 3 stays within 0 to 2, which must be types that carry dynamite: the next line
        // dereferences it, and a boss has none.
        auto e = Enemy::Create(static_cast<EnemyType>(i % 3));
        if (e->View()->model->dynamite->gameObject().activeSelf()) ++live;
    }
    // With 40 enemies the count must lie from 11 to 29; the fixed seed makes the draw repeatable.
    EXPECT_GT(live, kEnemies / 4);
    EXPECT_LT(live, kEnemies * 3 / 4);
}

TEST_F(EnemyTest, EveryBossStartsTheCountdownAtCreationAndPulsesTheSecondOutline) {
    auto boss = Enemy::Create(EnemyType::boss);
    EXPECT_EQ(tape->events, (std::vector<std::string>{"StartBossTimer"}));
    EXPECT_FALSE(boss->started);
    Enemy::Create(EnemyType::boss);
    EXPECT_EQ(tape->Count("StartBossTimer"), 2);

    const auto& outliners = *GameData::Instance().Outliners();
    // Both pulses drive the second effect from 2 toward 7 and back, 0.7 s each way, for ever.
    std::vector<int> seen;
    // At 60 frames a second, 168 frames are 2.8 s, two full cycles of 1.4 s. seen[k] holds frame k
    // + 1, so index 41 is frame 42, at 0.7 s.
    for (int frame = 1; frame <= 168; ++frame) {
        Frames(1);
        seen.push_back(outliners[1]->outlineThickness);
    }
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 7);
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 2);
    EXPECT_GE(seen[41], 6);   // 0.7 s
    EXPECT_LE(seen[83], 3);   // 1.4 s
    EXPECT_GE(seen[125], 6);  // 2.1 s
    EXPECT_EQ(outliners[0]->outlineThickness, 2);
}

TEST_F(EnemyTest, AfterUnsubscribeNoEnemyHearsAnythingAliveOrDead) {
    // The registry's own once-only handler may go at the first restart: leave it out.
    auto counts = [] {
        std::map<std::string, std::size_t> m;
        EventSystem::Instance().ForEachEvent(
            [&](const std::string& name, std::size_t n) { m[name] = n; });
        m.erase("MainEvents.Unsubscribe");
        return m;
    };
    // The baseline is taken before either enemy exists, so equality later means that both have
    // removed the handlers they added.
    const auto before = counts();
    auto alive = PlaceEnemy(EnemyType::normal, {0, 0, 0});
    auto dead = PlaceEnemy(EnemyType::normal, {5, 0, 0});
    ShootPart(dead, EnemyPartType::head);
    ASSERT_TRUE(dead->dead);

    EventSystem::Instance().MainEvents().Unsubscribe.Raise();
    EXPECT_EQ(counts(), before);

    ShootTorso(alive);
    ShootPart(dead, EnemyPartType::head);
    EXPECT_EQ(alive->health, 3);
    EXPECT_FALSE(alive->dead);
    // The one kill is the head shot fired before Unsubscribe; the second shot at the dead enemy
    // must not add another.
    EXPECT_EQ(tape->Count("EnemyKilled"), 1);

    // A townsperson walking into the live enemy is not grabbed either.
    auto n = PlaceNeutral({0.5f, 0, 0});
    Frames(3);
    EXPECT_TRUE(n->CanInteractWithEnemy());
}

TEST_F(EnemyTest, EnemiesAreNumberedInCreationOrderWithinTheAttempt) {
    auto first = Enemy::Create(EnemyType::normal);
    auto second = Enemy::Create(EnemyType::boss);
    EXPECT_EQ(ActorIds::EnemyId(first->View().Get()), 0);
    EXPECT_EQ(ActorIds::EnemyId(second->View().Get()), 1);
}

}  // namespace
}  // namespace enemytest
