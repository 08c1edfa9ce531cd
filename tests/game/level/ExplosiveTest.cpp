/*
 * Sets off gas balloons and dynamite and checks which enemies the blast reaches, that an explosive
 * goes off only once, and how one sets off the next. The tests place enemies and explosives
 * through the EnemyTest fixture and call Blow with the point of the blast. Deaths and chained
 * blasts happen inside that call, so most checks follow it without a frame between. The fixture's
 * tape counts EnemyKilled events, and DeathOrder records who died in which order.
 */
#include <gtest/gtest.h>

#include "game/enemies/EnemyFixture.h"
#include "game/level/Dynamite.h"

namespace enemytest {
namespace {

// Which of the watched enemies died, in the order of their EnemyKilled.
class DeathOrder {
  public:
    // Shares ownership of the enemies, so their dead flags can still be read after the game has
    // let go of them.
    explicit DeathOrder(std::vector<std::shared_ptr<Enemy>> watched)
        : watched_(std::move(watched)) {
        EventSystem::Instance().EnemyEvents().EnemyKilled.Subscribe(this, &DeathOrder::Killed);
    }
    // The event holds a pointer to this object, so the subscription must end with it.
    ~DeathOrder() {
        EventSystem::Instance().EnemyEvents().EnemyKilled.Unsubscribe(this, &DeathOrder::Killed);
    }
    std::vector<int> order;

  private:
    // EnemyKilled does not say who died, so each delivery looks for watched enemies that are dead
    // and not yet listed. This needs the dead flag to be set before the event is raised.
    void Killed() {
        for (int i = 0; i < static_cast<int>(watched_.size()); ++i)
            if (watched_[static_cast<std::size_t>(i)]->dead &&
                std::find(order.begin(), order.end(), i) == order.end())
                order.push_back(i);
    }
    std::vector<std::shared_ptr<Enemy>> watched_;
};

// The body collider's centre stands 1.1 above the feet; its radius is 0.35.
constexpr float kBodyRadius = 0.35f;
constexpr float kBodyHeight = 1.1f;

struct ReachCase {
    const char* name;
    // Measured from the blast to the nearest side of the body, not to its centre.
    float surfaceDistance;
    bool blown;
};

class BlastReachTest : public EnemyTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(BlastReachTest, ReachesEnemiesWhoseColliderLiesWithinFiveUnits) {
    // For 4.9 the centre stands at 4.9 + 0.35 = 5.25, beyond five units, and the enemy still dies
    // because its near side is within reach.
    auto e = PlaceEnemy(EnemyType::normal, {GetParam().surfaceDistance + kBodyRadius, 0, 0});
    // Stands far from the enemy; the reach counts from the point given to Blow, not from the
    // balloon.
    GasBallon* balloon = PlaceBalloon({-10, 0, -10});
    balloon->Blow({0, kBodyHeight, 0});
    EXPECT_EQ(e->dead, GetParam().blown);
    EXPECT_TRUE(balloon->exploed);
    EXPECT_EQ(balloon->enemiesMask, engine::Layers::GetMask({"Enemy"}));
}

INSTANTIATE_TEST_SUITE_P(Distances, BlastReachTest,
                         ::testing::Values(ReachCase{"Inside", 4.9f, true},
                                           ReachCase{"Outside", 5.1f, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(EnemyTest, AnExplosiveBlowsOnceShowsItsEffectAndGoes) {
    GasBallon* balloon = PlaceBalloon({0, 0, 0});
    // Handles are taken before the blast because the balloon is destroyed a frame later; they then
    // turn null instead of dangling.
    engine::Handle<engine::GameObject> effect = balloon->explosionEffect;
    engine::Handle<GasBallon> alive = engine::HandleTo(balloon);
    auto first = PlaceEnemy(EnemyType::normal, {2, 0, 0});
    balloon->Blow({0, 0, 0});
    EXPECT_TRUE(first->dead);
    // The effect has left the balloon's hierarchy, so it outlives the balloon.
    EXPECT_EQ(effect->transform().parent(), nullptr);
    EXPECT_TRUE(effect->activeSelf());

    // Arrives after the first blast, only 2 units away, so its survival shows that the second Blow
    // does nothing. The balloon can still be called, as no frame has passed.
    auto second = PlaceEnemy(EnemyType::normal, {-2, 0, 0});
    balloon->Blow({0, 0, 0});
    EXPECT_FALSE(second->dead);
    EXPECT_EQ(tape->Count("EnemyKilled"), 1);
    Frames(1);
    EXPECT_TRUE(alive.IsNull());
    EXPECT_TRUE(effect);
    RunFor(2.0);
    EXPECT_TRUE(effect.IsNull());
}

TEST_F(EnemyTest, ABalloonSetsOffTheNextAndTheInnerBlastIsHandledFirst) {
    GasBallon* a = PlaceBalloon({0, 0, 0});
    GasBallon* b = PlaceBalloon({3, 0, 0});
    auto nearA = PlaceEnemy(EnemyType::normal, {-4, 0, 0});
    auto nearB = PlaceEnemy(EnemyType::withClub, {7.5f, 0, 0});
    auto farOff = PlaceEnemy(EnemyType::fire, {15, 0, 0});
    // The blast at 0 reaches nearA and the balloon at 3. Only the second blast reaches nearB, 4.5
    // units from it; farOff is 12 units away. The order {1, 0} means the chained blast has
    // finished its kills before the first blast gets to its own.
    DeathOrder deaths({nearA, nearB, farOff});
    a->Blow({0, 0, 0});
    EXPECT_TRUE(b->exploed);
    EXPECT_EQ(deaths.order, (std::vector<int>{1, 0}));
    EXPECT_FALSE(farOff->dead);
}

struct BossCase {
    const char* name;
    bool secondBalloonInReach;
    std::int32_t health;
};

class BossBlastTest : public EnemyTest, public ::testing::WithParamInterface<BossCase> {};

// Three health are left after one blast and none after two, so the boss starts with six and each
// blast takes its own three.
TEST_P(BossBlastTest, TheBossLosesThreeFromEveryBlastThatReachesIt) {
    PlaceNeutral({20, 0, -25});
    auto boss = PlaceEnemy(EnemyType::boss, {1.5f, 0, 0});
    GasBallon* a = PlaceBalloon({0, 0, 0});
    // At x = -6 the second balloon is 7.5 units from the boss, too far to hurt it; at x = 3 it is
    // 1.5 units away and goes off in the chain.
    PlaceBalloon(GetParam().secondBalloonInReach ? Vec3{3, 0, 0} : Vec3{-6, 0, 0});
    a->Blow({0, 0, 0});
    EXPECT_EQ(boss->health, GetParam().health);
    EXPECT_EQ(boss->dead, GetParam().health == 0);
    EXPECT_TRUE(boss->View()->model->model->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Chains, BossBlastTest,
                         ::testing::Values(BossCase{"OneBlast", false, 3},
                                           BossCase{"TwoBlasts", true, 0}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(EnemyTest, ShootingAStickBlowsItAtTheHitPointWithItsCarrier) {
    auto carrier = PlaceEnemy(EnemyType::normal, {0, 0, 0}, true, true);
    auto bystander = PlaceEnemy(EnemyType::normal, {9, 0, 0});
    Dynamite& stick = *carrier->View()->model->dynamite;
    EXPECT_EQ(stick.enemyView, carrier->View());
    stick.Blow(stick.transform().position());
    EXPECT_TRUE(stick.exploed);
    EXPECT_TRUE(carrier->dead);
    EXPECT_TRUE(carrier->View()->model->ragDoll->gameObject().activeSelf());
    EXPECT_FALSE(bystander->dead);
    // Its own death finds the stick already blown.
    EXPECT_EQ(tape->Count("EnemyKilled"), 1);
}

TEST_F(EnemyTest, AnEnemyBlownWithALiveStickSetsOffAChain) {
    auto carrier = PlaceEnemy(EnemyType::normal, {4, 0, 0}, true, true);
    auto next = PlaceEnemy(EnemyType::fire, {8, 0, 0});
    GasBallon* balloon = PlaceBalloon({0, 0, 0});
    // The balloon's blast ends short of x = 8; the stick on the carrier at x = 4 goes off in turn
    // and covers the remaining 4 units.
    balloon->Blow({0, 0, 0});  // reaches the carrier but not the next one
    EXPECT_TRUE(carrier->dead);
    // The stick may already be gone or still be there as blown; the null check comes first so that
    // the handle is not followed when empty.
    EXPECT_TRUE(carrier->View()->model->dynamite.IsNull() ||
                carrier->View()->model->dynamite->exploed);
    EXPECT_TRUE(next->dead);
    EXPECT_EQ(tape->Count("EnemyKilled"), 2);
}

TEST_F(EnemyTest, ASwitchedOffBalloonIsNeitherSetOffNorInTheWay) {
    GasBallon* a = PlaceBalloon({0, 0, 0});
    // Only 2 units away, closer than the active balloon that is set off at 3 units in the chain
    // test above.
    GasBallon* off = PlaceBalloon({2, 0, 0});
    off->gameObject().SetActive(false);
    a->Blow({0, 0, 0});
    EXPECT_FALSE(off->exploed);
}

}  // namespace
}  // namespace enemytest
