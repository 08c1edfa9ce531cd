/*
 * Checks where enemies walk and whom they take along. Choosing a target happens at the start or in
 * the first frame, so many tests just read the agent's destination instead of waiting for the
 * walk. Others put a townsperson within touching distance and follow the grab through its turn,
 * the carrying and the drop. Changes of type link the two: a fire enemy without a house turns
 * club, and a chaser without anyone to chase turns normal and grabs.
 */
#include <gtest/gtest.h>

#include "engine/tween/Tween.h"
#include "game/enemies/EnemyFixture.h"
#include "support/VecAsserts.h"

namespace enemytest {
namespace {

// The point the agent is walking to, on the ground.
Vec3 Heading(const std::shared_ptr<Enemy>& e) {
    // The height is dropped because the mesh may lie slightly off y = 0, which would spoil
    // comparisons with points on the ground.
    Vec3 d = e->View()->agent->destination();
    return {d.x, 0, d.z};
}

TEST_F(EnemyTest, AFireEnemyClaimsTheNearestFreeHouse) {
    auto e = PlaceEnemy(EnemyType::fire, {0, 0, 0});
    // No frame has run: starting the logic picks the house, claims it and sets the destination in
    // one go.
    EXPECT_TRUE(e->started);
    EXPECT_EQ(e->type, EnemyType::fire);
    EXPECT_EQ(e->targetBuilding, engine::HandleTo(&House()));
    EXPECT_TRUE(House().hasAttacker);
    // The destination may be moved to the nearest point of the mesh, hence the tolerance of 0.3.
    testsupport::ExpectNear(Heading(e), House().attackPosition->position(), 0.3f);
}

// Either flag alone is enough to rule the house out.
struct NoHouseCase {
    const char* name;
    bool fullFire;
    bool hasAttacker;
};

class FireWithoutHouseTest : public EnemyTest, public ::testing::WithParamInterface<NoHouseCase> {};

TEST_P(FireWithoutHouseTest, BecomesAClubEnemyAtOnceAndChasesFromTheNextFrame) {
    House().fullFire = GetParam().fullFire;
    House().hasAttacker = GetParam().hasAttacker;
    auto n = PlaceNeutral({10, 0, 0});
    auto e = PlaceEnemy(EnemyType::fire, {0, 0, 0});
    EXPECT_EQ(e->type, EnemyType::withClub);
    EXPECT_TRUE(TriggerSet(e, "Walk"));
    EXPECT_FALSE(e->carrying);
    EXPECT_TRUE(e->targetBuilding.IsNull());
    // The house is left as it was: the enemy neither claims it nor clears another's claim.
    EXPECT_EQ(House().hasAttacker, GetParam().hasAttacker);
    // The type changes at once, but the victim is chosen in the update, so the heading is right
    // only after a frame.
    Frames(1);
    testsupport::ExpectNear(Heading(e), {10, 0, 0}, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Houses, FireWithoutHouseTest,
                         ::testing::Values(NoHouseCase{"BurntOut", true, false},
                                           NoHouseCase{"Claimed", false, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct ChaseCase {
    const char* name;
    Vec3 first;
    Vec3 second;
    Vec3 chased;
};

class ChaseTest : public EnemyTest, public ::testing::WithParamInterface<ChaseCase> {};

// In the tie both stand 10 away and the one placed first wins, so a later one must be strictly
// nearer to replace it. In the other case 8 beats 12.
TEST_P(ChaseTest, TheNearestTownspersonIsChasedTiesKeepTheEarlier) {
    const ChaseCase& c = GetParam();
    PlaceNeutral(c.first);
    PlaceNeutral(c.second);
    auto e = PlaceEnemy(EnemyType::withClub, {0, 0, 0});
    Frames(1);
    EXPECT_EQ(e->type, EnemyType::withClub);
    testsupport::ExpectNear(Heading(e), c.chased, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Distances, ChaseTest,
                         ::testing::Values(ChaseCase{"Tie", {10, 0, 0}, {-10, 0, 0}, {10, 0, 0}},
                                           ChaseCase{
                                               "SecondNearer", {12, 0, 0}, {0, 0, -8}, {0, 0, -8}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

class NobodyToChaseTest : public EnemyTest, public ::testing::WithParamInterface<EnemyType> {};

TEST_P(NobodyToChaseTest, TurnsPlainForGoodAndThenGrabs) {
    auto held = PlaceNeutral({-25, 0, 0});
    // It stays registered, so the search must skip it because it is taken and not because the list
    // is empty.
    held->SetGrabbed();  // the only townsperson is already taken
    auto e = PlaceEnemy(GetParam(), {0, 0, 0});
    Frames(1);
    EXPECT_EQ(e->type, EnemyType::normal);

    // A free townsperson walks up: the former chaser grabs it like any plain enemy.
    auto n = PlaceNeutral(e->View()->transform().position() + Vec3{0.5f, 0, 0});
    Frames(2);
    EXPECT_EQ(e->type, EnemyType::normal);
    EXPECT_EQ(e->carryingNeutral, n);
    // A former boss goes through the plain grab too, not through its meal.
    EXPECT_TRUE(e->grabSeq.IsActive());
    EXPECT_FALSE(e->bossEatSeq.IsActive());
    RunFor(0.25);
    EXPECT_TRUE(e->carrying);
    // The victim hangs from the enemy itself, while a boss's meal hangs from its hand.
    EXPECT_EQ(n->View()->transform().parent(), &e->View()->transform());
}

INSTANTIATE_TEST_SUITE_P(Chasers, NobodyToChaseTest,
                         ::testing::Values(EnemyType::withClub, EnemyType::boss),
                         [](const auto& tc) {
                             return tc.param == EnemyType::boss ? "Boss" : "Club";
                         });

TEST_F(EnemyTest, APlainEnemyCarriesItsVictimToTheDropPointWhereItDies) {
    // 13 units from the drop point at z = 25, so there is a real walk to make.
    const Vec3 start{0, 0, 12};
    auto e = PlaceEnemy(EnemyType::normal, start);
    auto n = PlaceNeutral(start + Vec3{0.5f, 0, 0});
    Frames(1);
    ASSERT_EQ(e->carryingNeutral, n);
    EXPECT_FALSE(n->CanInteractWithEnemy());
    // Between contact and the end of the turn the victim is reserved but not yet carried. Other
    // enemies must leave it alone already.
    EXPECT_FALSE(e->carrying);
    // Taken along only once the turn has ended.
    EXPECT_EQ(n->View()->transform().parent(), nullptr);
    RunFor(0.25);
    EXPECT_TRUE(e->carrying);
    EXPECT_EQ(n->View()->transform().parent(), &e->View()->transform());
    EXPECT_FLOAT_EQ(e->View()->agent->speed, 5.0f);
    testsupport::ExpectNear(Heading(e), TheLevel().grabbedNeutralsDestPos->position(), 0.3f);

    engine::Handle<NeutralView> victimView = n->ViewHandle();
    // Runs until the kill is reported, with 600 frames as a limit so that a stuck enemy fails the
    // next assertion instead of hanging the test.
    for (int i = 0; i < 600 && tape->Count("NeutralKilled") == 0; ++i) Frames(1);
    ASSERT_EQ(tape->events, (std::vector<std::string>{"NeutralKilled"}));
    EXPECT_EQ(tape->neutralListedAtKill, (std::vector<bool>{true}));
    EXPECT_FALSE(Registered(n));
    EXPECT_FALSE(GameData::Instance().NeutralViews()->contains(victimView.Get()));
    // Detached before it disappears, so the view does not move with the enemy, which walks on at
    // its normal speed.
    EXPECT_EQ(victimView->transform().parent(), nullptr);
    EXPECT_FALSE(e->carrying);
    // Here the pointer is cleared, whereas after a strike or a meal it still names the victim.
    EXPECT_EQ(e->carryingNeutral, nullptr);
    EXPECT_FLOAT_EQ(e->View()->agent->speed, 1.7f);
    // The drop happens on coming near the point, not on standing exactly on it.
    EXPECT_LT(engine::Distance(e->View()->transform().position(),
                               TheLevel().grabbedNeutralsDestPos->position()),
              5.5f);

    // The view outlives the kill for a moment: smaller after 0.15 s, destroyed by 0.35 s.
    RunFor(0.15);
    ASSERT_TRUE(victimView);
    EXPECT_LT(victimView->transform().localScale().x, 1.0f);
    RunFor(0.2);
    EXPECT_TRUE(victimView.IsNull());
}

TEST_F(EnemyTest, AChaserFollowsItsVictimWhereverItGoes) {
    auto n = PlaceNeutral({6, 0, 0});
    auto e = PlaceEnemy(EnemyType::withClub, {-6, 0, 0});
    // Reads the position anew at each call, so comparisons follow the victim after a warp.
    auto victim = [&] { return n->View()->transform().position(); };
    n->View()->agent->isStopped = true;  // moved by hand only
    Frames(1);
    testsupport::ExpectNear(Heading(e), victim(), 0.3f);
    // Far off: a victim that has gone elsewhere is followed there at once.
    n->View()->agent->Warp({6, 0, 6});
    Frames(1);
    testsupport::ExpectNear(Heading(e), victim(), 0.3f);
    // Close by: every step of the victim counts, so the chaser never brakes short of it.
    for (int i = 0;
         i < 1800 && engine::Distance(e->View()->transform().position(), victim()) > 2.5f; ++i)
        Frames(1);
    // The loop could also have ended with the victim struck down, which would make the last check
    // meaningless.
    ASSERT_FALSE(n->dead());
    n->View()->agent->Warp(victim() + Vec3{0, 0, 0.2f});
    Frames(1);
    // The tolerance of 0.1 is smaller than the 0.2 step, so a destination left at the old place
    // would fail.
    testsupport::ExpectNear(Heading(e), victim(), 0.1f);
}

TEST_F(EnemyTest, ChasersAskForPathsOnTheExistingMesh) {
    for (int i = 0; i < 8; ++i) PlaceNeutral({-24.0f + 6.0f * static_cast<float>(i), 0, -25});
    for (int i = 0; i < 12; ++i)
        PlaceEnemy(i % 2 ? EnemyType::withClub : EnemyType::boss,
                   {-22.0f + 4.0f * static_cast<float>(i), 0, 10});
    // Read after everyone is placed, so that just the chase is measured. Twelve chasers and eight
    // townspeople give plenty of path requests, none of which may rebuild the mesh.
    const int builds = engine::NavMesh::BuildCount();
    RunFor(1.0);  // chasers ask for paths as their victims move
    EXPECT_EQ(engine::NavMesh::BuildCount(), builds);
}

TEST_F(EnemyTest, AGrabUnderWayTakesNoSecondTownsperson) {
    auto e = PlaceEnemy(EnemyType::normal, {0, 0, 0});
    auto first = PlaceNeutral({0.5f, 0, 0});
    // Both stand half a unit away, on opposite sides, and touch the enemy in the same frame. The
    // one placed first is taken.
    auto second = PlaceNeutral({-0.5f, 0, 0});
    Frames(1);
    // Past the end of the turn, so the second one was passed over both during the grab and once
    // carrying began.
    RunFor(0.3);
    EXPECT_EQ(e->carryingNeutral, first);
    EXPECT_TRUE(e->carrying);
    EXPECT_TRUE(second->CanInteractWithEnemy());
    EXPECT_EQ(second->View()->transform().parent(), nullptr);
}

TEST_F(EnemyTest, AFireEnemyWalksThroughTownspeople) {
    auto e = PlaceEnemy(EnemyType::fire, {0, 0, 0});
    auto n = PlaceNeutral({0.5f, 0, 0});
    // Several frames of contact, where one is enough for a plain enemy to start a grab.
    Frames(5);
    EXPECT_TRUE(n->CanInteractWithEnemy());
    EXPECT_EQ(e->carryingNeutral, nullptr);
}

TEST_F(EnemyTest, ATouchByAnythingButAFreeRegisteredTownspersonIsIgnored) {
    auto e = PlaceEnemy(EnemyType::normal, {0, 0, 0});
    // Tagged like a townsperson but without a view, and a townsperson no longer registered.
    engine::GameObject* fake = Spawn("Fake");
    fake->tag = "Neutral";
    fake->AddComponent<engine::SphereCollider>()->radius = 0.3f;
    // Raised to y = 1 and 0.4 aside, so that its small sphere meets the enemy's body and a touch
    // really occurs.
    fake->transform().SetPosition({0.4f, 1, 0});
    auto gone = PlaceNeutral({-0.5f, 0, 0});
    // Taken out of the list and the view set but left in the scene, so it can still be touched
    // while no lookup finds it.
    std::erase(*GameData::Instance().AllNeutrals(), gone);
    GameData::Instance().NeutralViews()->erase(gone->View());
    Frames(3);
    EXPECT_EQ(e->carryingNeutral, nullptr);
    EXPECT_TRUE(gone->CanInteractWithEnemy());
}

}  // namespace
}  // namespace enemytest
