/*
 * Plays enemy attacks through on a simulated clock and checks what they leave behind: a club
 * strike, a boss's meal and a house fire. A test places its actors within reach, runs one frame so
 * that the attack begins, then advances to moments just before or after a change is due. It reads
 * the enemy's `carrying` flag, the house's fire state and the tape of raised events. Shots fired
 * midway show what becomes of the victim or the house when the attacker dies first.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "game/enemies/EnemyFixture.h"

namespace enemytest {
namespace {

// Six torso hits use up the boss's starting health of 6, one each. The assertion is fatal to this
// helper alone: on failure it returns from here and the calling test carries on.
void KillBoss(const std::shared_ptr<Enemy>& boss) {
    for (int i = 0; i < 6; ++i) EnemyTest::ShootTorso(boss);
    ASSERT_TRUE(boss->dead);
}

// The kill time is passed to RunFor after the first frame, so it counts from the start of the
// strike.
struct StrikeCase {
    const char* name;
    double killAt;  // < 0: never
    bool townspersonLives;
};

class StrikeTest : public EnemyTest, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(StrikeTest, TheStruckTownspersonDiesAfterTheDelayUnlessTheEnemyDiesFirst) {
    const StrikeCase& c = GetParam();
    engine::LogCapture log;
    auto e = PlaceEnemy(EnemyType::withClub, {0, 0, 0});
    auto n = PlaceNeutral({0.5f, 0, 0});
    Frames(1);
    // Contact at half a unit starts the strike within the first frame. A strike sets the same
    // `carrying` flag as a grab and switches the agent off, so the enemy stands still meanwhile.
    ASSERT_EQ(e->carryingNeutral, n);
    EXPECT_TRUE(e->carrying);
    EXPECT_FALSE(e->View()->agent->enabled());

    if (c.killAt >= 0) {
        RunFor(c.killAt);
        ShootPart(e, EnemyPartType::head);
    }
    // Subtracting the clock makes both cases end at time 5.0, however much the earlier steps used
    // up.
    RunFor(5.0 - engine::Time::Now());

    EXPECT_EQ(n->dead(), !c.townspersonLives);
    EXPECT_EQ(Registered(n), c.townspersonLives);
    EXPECT_EQ(tape->Count("NeutralKilled"), c.townspersonLives ? 0 : 1);
    // The message is logged when the enemy's death cuts the strike short. The capture is created
    // before the shot so that it can catch it.
    EXPECT_EQ(log.Contains("STOP!"), c.townspersonLives);
    if (c.townspersonLives) {
        EXPECT_TRUE(n->CanInteractWithEnemy());
        EXPECT_TRUE(n->View()->agent->enabled());
    } else {
        // The strike is over: the enemy walks again and can strike the next one.
        EXPECT_FALSE(e->carrying);
        EXPECT_TRUE(e->View()->agent->enabled());
        // The pointer outlives the strike: it tells who was struck last, while `carrying` tells
        // whether the enemy is busy.
        EXPECT_EQ(e->carryingNeutral, n);
    }
}

INSTANTIATE_TEST_SUITE_P(Timing, StrikeTest,
                         ::testing::Values(StrikeCase{"KilledAt3s", 3.0, true},
                                           StrikeCase{"NotKilled", -1, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(EnemyTest, TheBossEatsItsVictimInFiveAndAHalfSeconds) {
    auto boss = PlaceEnemy(EnemyType::boss, {0, 0, 0});
    auto n = PlaceNeutral({1.0f, 0, 0});
    // Taken while the view exists, so that the handle can still be asked about it after its
    // destruction.
    engine::Handle<NeutralView> victimView = n->ViewHandle();
    Frames(1);
    ASSERT_EQ(boss->carryingNeutral, n);
    EXPECT_TRUE(boss->carrying);
    EXPECT_TRUE(boss->bossEatSeq.IsActive());

    // Counted from the start of the meal: at 2.5 s the victim hangs from the hand, at 4.5 s it is
    // shrinking but not yet reported dead, and at 5.5 s the kill is on the tape.
    RunFor(2.5);
    EXPECT_EQ(victimView->transform().parent(), boss->View()->model->bossHand.Get());
    RunFor(2.0);
    EXPECT_EQ(tape->Count("NeutralKilled"), 0);
    EXPECT_LT(victimView->transform().localScale().x, 1.0f);
    RunFor(1.0);
    EXPECT_EQ(tape->events, (std::vector<std::string>{"StartBossTimer", "NeutralKilled"}));
    // The victim is still registered while NeutralKilled is raised and removed afterwards, so
    // listeners can look it up.
    EXPECT_EQ(tape->neutralListedAtKill, (std::vector<bool>{true}));
    EXPECT_FALSE(Registered(n));
    Frames(1);
    EXPECT_TRUE(victimView.IsNull());
    EXPECT_FALSE(boss->carrying);
    EXPECT_TRUE(boss->View()->agent->enabled());
}

TEST_F(EnemyTest, ABossKilledDuringAMealKeepsItsVictimAndTakesItAlong) {
    auto boss = PlaceEnemy(EnemyType::boss, {0, 0, 0});
    auto n = PlaceNeutral({1.0f, 0, 0});
    engine::Handle<NeutralView> victimView = n->ViewHandle();
    Frames(1);
    RunFor(3.0);
    KillBoss(boss);
    // Death stops the timer before it is reported, and the interrupted meal raises no
    // NeutralKilled.
    EXPECT_EQ(tape->events,
              (std::vector<std::string>{"StartBossTimer", "StopBossTimer", "EnemyKilled"}));
    // The victim shares the fate of the corpse, which goes 3 s after death: still in the hand at
    // 2.9 s, destroyed with it by 3.1 s.
    RunFor(2.9);
    EXPECT_EQ(tape->Count("NeutralKilled"), 0);
    EXPECT_TRUE(Registered(n));
    EXPECT_FALSE(n->CanInteractWithEnemy());
    EXPECT_EQ(victimView->transform().parent(), boss->View()->model->bossHand.Get());
    RunFor(0.2);
    EXPECT_TRUE(victimView.IsNull());
}

// The number of burning windows in the middle of each of the next fire intervals (the fire
// having started in the last frame).
std::vector<int> BurnSteps(int steps) {
    // Windows catch fire every 2 s, at 2, 4, 6 and 8 s. The 1 s offset puts the samples at 3, 5
    // and 7 s, halfway between, so that a frame more or less cannot change the counts.
    EnemyTest::RunFor(1.0);
    std::vector<int> lit;
    for (int i = 0; i < steps; ++i) {
        EnemyTest::RunFor(2.0);
        lit.push_back(EnemyTest::House().firedHoles);
    }
    return lit;
}

// Counts the effects actually switched on, as a check independent of the house's own `firedHoles`
// counter.
int FiresShown(const Building& b) {
    int n = 0;
    for (const auto& f : b.fireEffects)
        if (f->activeSelf()) ++n;
    return n;
}

TEST_F(EnemyTest, AFireEnemyBurnsTheHouseWindowByWindowThenTurnsClub) {
    PlaceNeutral({20, 0, -25});  // someone to chase afterwards
    // Starting on the attack position leaves no way to walk, so the fire begins in the first
    // frame.
    auto e = PlaceEnemy(EnemyType::fire, House().attackPosition->position());
    Frames(1);
    ASSERT_TRUE(e->carrying);
    EXPECT_TRUE(House().IsBurning());
    EXPECT_EQ(BurnSteps(3), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(House().fullFire);
    // The samples ended at 7 s; this reaches 8.1 s, just past the fourth window.
    RunFor(1.1);
    EXPECT_EQ(FiresShown(House()), 4);
    EXPECT_TRUE(House().fullFire);
    Frames(1);
    EXPECT_FALSE(e->carrying);
    EXPECT_EQ(e->type, EnemyType::withClub);
    EXPECT_TRUE(e->targetBuilding.IsNull());
}

TEST_F(EnemyTest, TheHouseBurnsToTheEndAtAnyFrameRate) {
    // Long frames make each window's wait overshoot, so the enemy's burning time ends before
    // the last window has caught fire.
    constexpr double kLongFrame = 0.3;
    PlaceNeutral({20, 0, -25});
    auto e = PlaceEnemy(EnemyType::fire, House().attackPosition->position());
    // With 0.3 s frames a 2 s wait ends no sooner than its seventh frame, 2.1 s in, so four waits
    // take at least 8.4 s instead of 8.
    RunFor(8.5, kLongFrame);
    EXPECT_EQ(e->type, EnemyType::withClub);  // it has moved on
    EXPECT_EQ(House().firedHoles, 3);
    EXPECT_FALSE(House().fullFire);
    // The last window catches although its enemy has already turned club, so the fire has to
    // finish without it.
    RunFor(0.6, kLongFrame);
    EXPECT_EQ(House().firedHoles, 4);
    EXPECT_EQ(FiresShown(House()), 4);
    EXPECT_TRUE(House().fullFire);
}

TEST_F(EnemyTest, AFireEnemyKilledWhileBurningLeavesTheHouseFreeAndHalfBurnt) {
    auto e = PlaceEnemy(EnemyType::fire, House().attackPosition->position());
    Frames(1);
    // At 4.5 s two windows burn. The 4 s after the shot would be enough for both others, so a
    // count of 2 proves that the fire stopped.
    RunFor(4.5);
    ShootPart(e, EnemyPartType::head);
    RunFor(4.0);
    EXPECT_EQ(House().firedHoles, 2);
    EXPECT_FALSE(House().IsBurning());
    EXPECT_FALSE(House().hasAttacker);
    EXPECT_FALSE(House().fullFire);

    // Another one takes it up and finishes the remaining windows.
    auto next = PlaceEnemy(EnemyType::fire, House().attackPosition->position());
    EXPECT_EQ(next->targetBuilding, engine::HandleTo(&House()));
    Frames(1);
    // The newcomer continues from the two burnt windows instead of starting over, hence 3 and 4.
    EXPECT_EQ(BurnSteps(2), (std::vector<int>{3, 4}));
    EXPECT_TRUE(House().fullFire);
}

struct TwoFiresCase {
    const char* name;
    bool killFirst;
    bool killSecond;
};

class TwoFiresTest : public EnemyTest, public ::testing::WithParamInterface<TwoFiresCase> {};

TEST_P(TwoFiresTest, EachPutsOutOnlyItsOwnFire) {
    const TwoFiresCase& c = GetParam();
    const Vec3 spot = House().attackPosition->position();
    auto first = PlaceEnemy(EnemyType::fire, spot);
    // As if the claim had been cleared meanwhile: the second goes for the same house.
    House().hasAttacker = false;
    // One unit aside is still near enough to burn the house, so both are at work after one frame.
    auto second = PlaceEnemy(EnemyType::fire, spot + Vec3{1, 0, 0});
    ASSERT_EQ(second->targetBuilding, first->targetBuilding);
    Frames(1);
    ASSERT_TRUE(first->carrying);
    ASSERT_TRUE(second->carrying);

    RunFor(3.0);
    // One window after 3 s, as with a single enemy: two burners do not double the pace.
    ASSERT_EQ(House().firedHoles, 1);
    if (c.killFirst) ShootPart(first, EnemyPartType::head);
    if (c.killSecond) ShootPart(second, EnemyPartType::head);

    const bool someoneBurns = !(c.killFirst && c.killSecond);
    // One window every 2 s from the start while anyone still burns, never past the last.
    std::vector<int> lit;
    for (int i = 0; i < 4; ++i) {
        // The shorter first step moves the samples to 4.5, 6.5, 8.5 and 10.5 s. The last one lies
        // beyond the fourth window and shows that the count stops there.
        RunFor(i == 0 ? 1.5 : 2.0);
        lit.push_back(House().firedHoles);
        EXPECT_EQ(House().fullFire, House().firedHoles == 4 && someoneBurns) << i;
    }
    if (someoneBurns) {
        EXPECT_EQ(lit, (std::vector<int>{2, 3, 4, 4}));
        EXPECT_EQ(FiresShown(House()), 4);
        EXPECT_TRUE(House().fullFire);
    } else {
        // With both dead the count stays where it was at the shots, and the claim on the house is
        // given up.
        EXPECT_EQ(lit, (std::vector<int>{1, 1, 1, 1}));
        EXPECT_FALSE(House().hasAttacker);
    }
}

INSTANTIATE_TEST_SUITE_P(Deaths, TwoFiresTest,
                         ::testing::Values(TwoFiresCase{"FirstShot", true, false},
                                           TwoFiresCase{"SecondShot", false, true},
                                           TwoFiresCase{"BothShot", true, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace enemytest
