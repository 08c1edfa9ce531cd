/*
 * Checks what shots and blasts do to enemies: health, death reports, parts flying off, greying,
 * the ragdoll and the removal of the corpse. Hits are raised directly on the event bus, so a test
 * can also deliver one to a corpse or to an enemy whose view is gone. Health and registration are
 * read right after a hit, while fades, reactions and removals are read after running the clock.
 * Several tests compare the whole event tape, which fixes the order of reports as well as their
 * number.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "game/enemies/EnemyFixture.h"

namespace enemytest {
namespace {

enum class Shot { torso, head, hand, leg };

// The torso has an event of its own that carries no part; the other three go through the part
// event.
void Fire(const std::shared_ptr<Enemy>& e, Shot s) {
    switch (s) {
        case Shot::torso:
            EnemyTest::ShootTorso(e);
            break;
        case Shot::head:
            EnemyTest::ShootPart(e, EnemyPartType::head);
            break;
        case Shot::hand:
            EnemyTest::ShootPart(e, EnemyPartType::hand);
            break;
        case Shot::leg:
            EnemyTest::ShootPart(e, EnemyPartType::leg);
            break;
    }
}

// An empty list counts as not grey, so a model without renderers cannot pass a check for grey. The
// reverse check is weaker: one renderer of another color is enough to make this false.
bool Grey(const std::vector<engine::Handle<engine::MeshRenderer>>& list) {
    for (const auto& r : list)
        if (!(r->material().color == engine::Color::Grey())) return false;
    return !list.empty();
}

struct ShotsCase {
    const char* name;
    std::vector<Shot> shots;
    std::int32_t health;
    bool dead;
};

class ShotsTest : public EnemyTest, public ::testing::WithParamInterface<ShotsCase> {};

TEST_P(ShotsTest, HitsCostHealthAndTheHeadKills) {
    const ShotsCase& c = GetParam();
    auto e = PlaceEnemy(EnemyType::withClub, {0, 0, 0});
    // The shots land back to back without a frame between them, so no hit depends on the previous
    // one's animation having ended.
    for (Shot s : c.shots) Fire(e, s);
    EXPECT_EQ(e->health, c.health);
    EXPECT_EQ(e->dead, c.dead);
    EXPECT_EQ(Registered(e), !c.dead);
    EXPECT_EQ(tape->Count("EnemyKilled"), c.dead ? 1 : 0);
    // No frame has run since the shots, so the trigger is read just as the death left it.
    EXPECT_EQ(TriggerSet(e, "Die"), c.dead);
}

// Health starts at 3 and a torso, hand or leg hit costs one, so HandLegTorso goes 3, 2, 1, 0. A
// head shot kills without touching health, which is why Head ends dead at 3 and HandThenHead dead
// at 2.
INSTANTIATE_TEST_SUITE_P(
    Plain, ShotsTest,
    ::testing::Values(ShotsCase{"Head", {Shot::head}, 3, true},
                      ShotsCase{"Hand", {Shot::hand}, 2, false},
                      ShotsCase{"TorsoTwice", {Shot::torso, Shot::torso}, 1, false},
                      ShotsCase{"HandLegTorso", {Shot::hand, Shot::leg, Shot::torso}, 0, true},
                      ShotsCase{"HandThenHead", {Shot::hand, Shot::head}, 2, true}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(EnemyTest, AShotPartFliesOffAndCannotBeHitAgain) {
    auto e = PlaceEnemy(EnemyType::normal, {0, 0, 0});
    EnemyPartTarget* hand = Part(e, EnemyPartType::hand);
    // Handles are taken before the shot because the piece and the effect are detached by it and
    // destroyed later, at different times.
    engine::Handle<engine::GameObject> piece = hand->brokenPart;
    engine::Handle<engine::GameObject> effect = hand->hitEffect;
    const float startY = piece->transform().position().y;
    ShootPart(e, EnemyPartType::hand);

    // The collider goes off at once, before the hand has visibly shrunk, so a second bullet finds
    // nothing to hit.
    EXPECT_FALSE(hand->col->enabled());
    // Without a parent, the piece and the effect stay behind while the enemy walks on.
    EXPECT_EQ(piece->transform().parent(), nullptr);
    EXPECT_TRUE(piece->activeSelf());
    EXPECT_EQ(effect->transform().parent(), nullptr);
    EXPECT_TRUE(effect->activeSelf());
    // An ordinary enemy plays no hit reaction, unlike the boss.
    EXPECT_TRUE(e->View()->model->anim->currentStateName() == "Walk");
    RunFor(0.15);
    EXPECT_NEAR(hand->transform().localScale().x, 0.0f, 1e-4f);
    EXPECT_GT(piece->transform().position().y, startY);  // kicked upward
    // 0.55 s after the shot the effect is gone but the piece still lies there; it disappears by
    // 5.05 s.
    RunFor(0.4);
    EXPECT_TRUE(effect.IsNull());
    EXPECT_TRUE(piece);
    RunFor(4.5);
    EXPECT_TRUE(piece.IsNull());
}

TEST_F(EnemyTest, AShotDeathGreysBodyAndPartsAndTheCorpseGoesAfterThreeSeconds) {
    auto e = PlaceEnemy(EnemyType::fire, {0, 0, 0});
    auto view = e->View();
    ShootPart(e, EnemyPartType::head);
    // Everything that could touch, be hit or walk is switched off in the shot itself, with no
    // frame in between.
    EXPECT_FALSE(view->col->enabled());
    EXPECT_FALSE(view->trigger->gameObject().activeSelf());
    EXPECT_FALSE(view->agent->enabled());
    EXPECT_FLOAT_EQ(view->agent->speed, 0.0f);
    for (const auto& p : view->model->parts) EXPECT_FALSE(p->col->enabled());
    EXPECT_FALSE(GameData::Instance().EnemyViews()->contains(view.Get()));
    RunFor(0.35);
    EXPECT_TRUE(Grey(view->model->renderersToGray));
    EXPECT_TRUE(Grey(view->model->partsRenderersToGray));
    // A shot enemy keeps its normal body, so the ragdoll's renderers are left alone. A blast does
    // the opposite.
    EXPECT_FALSE(Grey(view->model->ragDollRenderersToGray));
    // This reaches 2.95 s after death, and the next step 3.05 s, one on each side of the 3 s
    // limit.
    RunFor(2.6);
    EXPECT_TRUE(view);
    RunFor(0.1);
    EXPECT_TRUE(view.IsNull());
}

TEST_F(EnemyTest, TheBossReactsToEachHitAndShowsItsHealth) {
    PlaceNeutral({20, 0, -25});  // someone to chase, so that it stays a boss
    auto boss = PlaceEnemy(EnemyType::boss, {0, 0, 0});
    EnemyModel& model = *boss->View()->model;
    RunFor(0.5);
    // Remembered so that the walk can be shown to resume at the same point of its cycle instead of
    // from the start.
    const float walkTime = model.anim->normalizedTime();
    ShootPart(boss, EnemyPartType::head);
    EXPECT_FALSE(boss->dead);
    // For a boss a head shot is an ordinary hit: 6 becomes 5.
    EXPECT_EQ(boss->health, 5);
    EXPECT_TRUE(Part(boss, EnemyPartType::head)->col->enabled());  // the boss keeps its parts
    EXPECT_FALSE(Part(boss, EnemyPartType::head)->brokenPart->activeSelf());
    Frames(1);
    EXPECT_EQ(model.anim->currentStateName(), "BossHit");
    RunFor(0.25);
    // Back to what it was doing, where it was.
    EXPECT_EQ(model.anim->currentStateName(), "Walk");
    EXPECT_NEAR(model.anim->normalizedTime(), walkTime, 0.05f);
    // The bar moves to its new value over time, so it is read half a second after the hit.
    RunFor(0.25);
    EXPECT_NEAR(model.healthBarBar->fillAmount, 5.0f / 6.0f, 1e-3f);

    // Three hits take health from 5 to 2. The pauses let each reaction end and the bar settle.
    for (int i = 0; i < 3; ++i) {
        ShootTorso(boss);
        RunFor(0.5);
    }
    EXPECT_FALSE(boss->dead);
    EXPECT_NEAR(model.healthBarBar->fillAmount, 2.0f / 6.0f, 1e-3f);
    ShootTorso(boss);  // its reaction is still pending when the last hit lands
    // 0.1 s is shorter than the 0.25 s reaction, so the killing hit arrives in the middle of it.
    // The two hits take health from 2 to 0.
    RunFor(0.1);
    ShootTorso(boss);
    EXPECT_TRUE(boss->dead);
    EXPECT_EQ(boss->health, 0);
    EXPECT_EQ(tape->events,
              (std::vector<std::string>{"StartBossTimer", "StopBossTimer", "EnemyKilled"}));
    RunFor(0.4);
    EXPECT_NEAR(model.healthBarBar->fillAmount, 0.0f, 1e-3f);
    EXPECT_TRUE(Grey(model.renderersToGray));
    // The boss keeps its parts in their own color, whereas a shot fire enemy greys both lists.
    EXPECT_FALSE(Grey(model.partsRenderersToGray));
}

TEST_F(EnemyTest, AHitReactionOrAShotLandingAfterTheEnemyIsGoneTouchesNothing) {
    engine::LogCapture log;
    auto boss = PlaceEnemy(EnemyType::boss, {0, 0, 0});
    auto plain = PlaceEnemy(EnemyType::normal, {6, 0, 0});
    engine::Handle<EnemyView> plainView = plain->View();
    ShootTorso(boss);  // reaction pending for 0.25 s
    // The scene goes (a restart) before the reaction resumes and before a shot lands.
    engine::SceneManager::Instance().UnloadAll();
    RunFor(0.5);
    // The handle no longer leads to a view, and the second event has a null part as well. Neither
    // may change health or log anything.
    EventSystem::Instance().EnemyEvents().HitEnemyTors.Raise(plainView);
    EventSystem::Instance().EnemyEvents().HitEnemyPart.Raise(plainView, nullptr, Vec3{});
    EXPECT_EQ(plain->health, 3);
    EXPECT_FALSE(plain->dead);
    // The torso hit was charged at once, before the scene went; only its reaction was still
    // waiting.
    EXPECT_EQ(boss->health, 5);
    // Each captured line becomes a failure with its own text, so the output shows what was logged.
    for (const auto& line : log.Lines()) ADD_FAILURE() << line;
}

TEST_F(EnemyTest, ALateHeadShotOnACorpseRepeatsTheDeathButLeavesAReseizedVictimAlone) {
    auto e = PlaceEnemy(EnemyType::normal, {0, 0, 10});
    auto n = PlaceNeutral({0.5f, 0, 10});
    Frames(1);
    // Long enough for the turn to end, so the townsperson is attached to the enemy when it dies.
    RunFor(0.3);
    ASSERT_TRUE(e->carrying);
    ShootTorso(e);
    ShootTorso(e);
    ShootTorso(e);
    ASSERT_TRUE(e->dead);
    // Death frees the victim completely: it can be seized again and hangs from nobody.
    EXPECT_TRUE(n->CanInteractWithEnemy());
    EXPECT_EQ(n->View()->transform().parent(), nullptr);

    // Another enemy seizes the freed townsperson; then a bullet fired earlier hits the head.
    auto other = PlaceEnemy(EnemyType::withClub, {0.5f, 0, 12});
    // Moved to half a unit from the second enemy, which stands at z = 12.
    n->View()->transform().SetPosition({0.5f, 0, 11.5f});
    Frames(1);
    ASSERT_EQ(other->carryingNeutral, n);
    engine::LogCapture log;
    ShootPart(e, EnemyPartType::head);
    // The corpse reports its death again, so this counts reports, not enemies. What must not
    // happen again is the release of `carryingNeutral`, which belongs to the other enemy by now.
    EXPECT_EQ(tape->Count("EnemyKilled"), 2);
    EXPECT_FALSE(n->CanInteractWithEnemy());
    EXPECT_FALSE(log.Contains("STOP!"));
    // Enough for the undisturbed strike to run to its end, proving that the late shot did not
    // cancel it.
    RunFor(4.5);
    EXPECT_TRUE(n->dead());
}

TEST_F(EnemyTest, ABossThatTurnedPlainStillStopsTheCountdownWhenShot) {
    auto boss = PlaceEnemy(EnemyType::boss, {0, 0, 0});
    auto n = PlaceNeutral({1.0f, 0, 0});
    Frames(1);
    // The meal ends at 5.5 s. The frame that follows finds nobody to chase and changes the type.
    RunFor(5.6);  // the meal is over: nobody is left to chase
    ASSERT_EQ(tape->Count("NeutralKilled"), 1);
    Frames(1);
    ASSERT_EQ(boss->type, EnemyType::normal);
    ASSERT_EQ(boss->carryingNeutral, n);  // still names the eaten townsperson

    engine::LogCapture log;
    // As a plain enemy it dies from one head shot, but the timer it started as a boss still has to
    // be stopped.
    ShootPart(boss, EnemyPartType::head);
    EXPECT_TRUE(boss->dead);
    EXPECT_TRUE(Part(boss, EnemyPartType::head)->brokenPart->activeSelf());  // dies as plain
    EXPECT_EQ(tape->events, (std::vector<std::string>{"StartBossTimer", "NeutralKilled",
                                                      "StopBossTimer", "EnemyKilled"}));
    for (const auto& line : log.Lines()) ADD_FAILURE() << line;
}

TEST_F(EnemyTest, ACarrierOfLiveDynamiteShotDeadIsBlownByItsOwnStick) {
    auto e = PlaceEnemy(EnemyType::normal, {0, 0, 0}, true, true);
    auto near = PlaceEnemy(EnemyType::fire, {3, 0, 0});
    ShootTorso(e);
    ShootTorso(e);
    ShootTorso(e);
    EXPECT_TRUE(e->dead);
    EXPECT_TRUE(near->dead);
    // The nested blast death and the shot death both report.
    EXPECT_EQ(tape->Count("EnemyKilled"), 3);
    // The blast decides the looks: the ragdoll is shown and the normal body hidden, although a
    // shot came first.
    EXPECT_TRUE(e->View()->model->ragDoll->gameObject().activeSelf());
    EXPECT_FALSE(e->View()->model->model->activeSelf());
}

TEST_F(EnemyTest, ABlownEnemyIsThrownAsARagdollThatFreezes) {
    auto e = PlaceEnemy(EnemyType::withClub, {0, 0, 0});
    EnemyModel& model = *e->View()->model;
    EnemyRagDoll& doll = *model.ragDoll;
    // The argument is where the blast is. It lies at x = -3, so the body has to fly towards
    // positive x.
    e->BlowAction({-3, 1, 0});
    EXPECT_TRUE(e->dead);
    EXPECT_FALSE(Registered(e));
    EXPECT_EQ(tape->Count("EnemyKilled"), 1);
    EXPECT_FALSE(model.model->activeSelf());
    EXPECT_TRUE(doll.gameObject().activeSelf());
    EXPECT_FALSE(TriggerSet(e, "Die"));
    const float startX = doll.body->transform().position().x;
    RunFor(0.5);
    EXPECT_GT(doll.body->transform().position().x, startX + 0.5f);  // away from the blast
    EXPECT_TRUE(Grey(model.ragDollRenderersToGray));
    EXPECT_FALSE(Grey(model.renderersToGray));
    EXPECT_FALSE(doll.body->isKinematic);
    RunFor(1.6);
    // After 2.1 s each body is frozen: no forces, no gravity, no collisions. The corpse goes about
    // a second later.
    for (const auto& b : doll.allBodies) {
        EXPECT_TRUE(b->isKinematic);
        EXPECT_FALSE(b->useGravity);
        EXPECT_FALSE(b->GetComponent<engine::Collider>()->enabled());
    }
    RunFor(1.0);
    EXPECT_TRUE(e->View().IsNull());
}

TEST_F(EnemyTest, TheRagdollTakesOverFromTheBodyAsItWasPosed) {
    auto e = PlaceEnemy(EnemyType::normal, {0, 0, 0});
    EnemyModel& model = *e->View()->model;
    // As an animation would pose it: the torso leans forward.
    engine::Transform* torso = model.model->transform().Find("Torso");
    torso->SetPosition(torso->position() + Vec3{0, -0.2f, 0.3f});
    const Vec3 posed = torso->position();
    // The ragdoll is compared before any frame runs, so physics has not moved it yet and the
    // copied pose alone is tested.
    e->BlowAction({0, 1, -6});
    engine::Transform* dollTorso = model.ragDoll->transform().Find("Torso");
    EXPECT_NEAR(dollTorso->position().z, posed.z, 1e-4f);
    EXPECT_NEAR(dollTorso->position().y, posed.y, 1e-4f);
}

TEST_F(EnemyTest, TwoBlastsKillTheBossAndOneHalvesIt) {
    auto boss = PlaceEnemy(EnemyType::boss, {0, 0, 0});
    // A blast costs the boss 3 of its 6 health, so the first leaves 3 and the second 0.
    boss->BlowAction({2, 1, 0});
    EXPECT_EQ(boss->health, 3);
    EXPECT_FALSE(boss->dead);
    EXPECT_TRUE(boss->View()->model->model->activeSelf());  // never a ragdoll
    boss->BlowAction({2, 1, 0});
    EXPECT_TRUE(boss->dead);
    EXPECT_EQ(tape->events,
              (std::vector<std::string>{"StartBossTimer", "StopBossTimer", "EnemyKilled"}));
}

}  // namespace
}  // namespace enemytest
