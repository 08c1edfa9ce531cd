/*
 * Checks what enemies do to a townsperson: the grab, the strike that kills after a delay, the
 * release that can cancel it, and the fear shown while an enemy is near. A strike starts a pending
 * death; when it runs out, the "Die" trigger, the NeutralKilled event and the removal from the
 * registry follow in that order. KillLog listens to the event and notes the state at that instant,
 * which could not be recovered afterwards. The fear tests move colliders across the edge of the
 * fear volume and count markers and running routines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/log/Log.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "game/neutrals/TownFixture.h"
#include "support/TraceCollector.h"
#include "support/VecAsserts.h"

namespace {

using namespace towntest;
using Brakvale::EventSystem;
using Brakvale::GameData;

constexpr float kStrikeDelay = 4.0f;

// Records every NeutralKilled with what the registry and the body showed at that moment.
struct KillLog {
    struct Entry {
        // Holding a shared pointer keeps the dead townsperson alive for comparison after the
        // registry has let go of it.
        std::shared_ptr<Neutral> neutral;
        double at;
        bool stillRegistered;
        bool dieFired;
    };
    std::vector<Entry> entries;
    void Killed(std::shared_ptr<Neutral> n) {
        // The registry is searched while the event is being raised. A search after the frame would
        // find the townsperson gone and could not show which came first.
        bool listed = false;
        for (auto& x : *GameData::Instance().AllNeutrals()) listed = listed || x == n;
        // The view is tested first, so a death reported without one is recorded as not fired
        // instead of dereferencing null.
        bool die = n->View() && n->View()->model->anim->IsTriggerSet("Die");
        entries.push_back({n, engine::Time::Now(), listed, die});
    }
};

class NeutralThreatTest : public TownTest {
  protected:
    void SetUp() override {
        TownTest::SetUp();
        kills = std::make_shared<KillLog>();
        EventSystem::Instance().NeutralEvents().NeutralKilled.Subscribe(kills, &KillLog::Killed);
    }
    void TearDown() override {
        // The same object and method that were subscribed are handed back before the base fixture
        // is taken down, so this log does not go on listening after its test.
        EventSystem::Instance().NeutralEvents().NeutralKilled.Unsubscribe(kills, &KillLog::Killed);
        TownTest::TearDown();
    }
    std::shared_ptr<KillLog> kills;
};

TEST_F(NeutralThreatTest, OnlyAGrabbedTownspersonIsClosedToEnemies) {
    BuildTown();
    auto n = Place({0, 0, 0});
    const struct {
        NeutralBehaviorState state;
        bool open;
    } cases[] = {{NeutralBehaviorState::walking, true},
                 {NeutralBehaviorState::grabbed, false},
                 {NeutralBehaviorState::stayInIdle, true},
                 {NeutralBehaviorState::stayAllLevel, true},
                 {NeutralBehaviorState::goToStartPoint, true}};
    for (const auto& c : cases) {
        // The state is written directly, without GameStarted or a grab, so the answer is shown to
        // follow from the state alone.
        n->state = c.state;
        EXPECT_EQ(n->CanInteractWithEnemy(), c.open) << static_cast<int>(c.state);
    }
}

TEST_F(NeutralThreatTest, AGrabbedTownspersonStopsWhereItStandsAndTheTickLeavesItThere) {
    BuildTown();
    auto n = Place({0, 0, 0});
    GameStarted();
    RunFor(0.5);
    n->SetGrabbed();
    EXPECT_EQ(n->state, NeutralBehaviorState::grabbed);
    EXPECT_FALSE(Agent(*n).enabled());
    EXPECT_TRUE(n->started()) << "a grab does not stop the townsperson's logic";
    // The position is read after the grab, since the half second of walking before it may have
    // moved the townsperson.
    const Vec3 at = n->View()->transform().position();
    RunFor(5.0);
    EXPECT_EQ(n->state, NeutralBehaviorState::grabbed);
    testsupport::ExpectNear(n->View()->transform().position(), at);
    // None of these triggers is set after the grab, not even "Grabbed": the townsperson's own
    // logic leaves the animation alone here.
    for (const char* t : {"Stay", "Walk", "Grabbed", "Defend", "Die"})
        EXPECT_FALSE(Anim(*n).IsTriggerSet(t)) << t;
}

TEST_F(NeutralThreatTest, AStruckTownspersonDiesAfterTheDelayInOrder) {
    BuildTown();
    auto n = Place({0, 0, 0});
    GameStarted();
    n->SetGrabbed();
    const double struck = engine::Time::Now();
    n->DieAction(kStrikeDelay);
    // dieCor tells whether a death is pending: true from the strike until the death happens or is
    // cancelled.
    EXPECT_TRUE(n->dieCor());
    // The two runs bracket the deadline: at 3.95 seconds nothing may have happened, and at 4.05
    // the death must be complete.
    RunFor(kStrikeDelay - 0.05);
    EXPECT_FALSE(n->dead());
    EXPECT_TRUE(kills->entries.empty());
    RunFor(0.1);

    ASSERT_EQ(kills->entries.size(), 1u);
    const auto& k = kills->entries[0];
    EXPECT_EQ(k.neutral, n);
    // A death can only fall on a frame, so it may come up to one frame away from the exact delay.
    EXPECT_NEAR(k.at - struck, kStrikeDelay, testsupport::kDt + 1e-6);
    EXPECT_TRUE(k.dieFired) << "\"Die\" comes before the event";
    EXPECT_TRUE(k.stillRegistered) << "the registry drops it after the event";
    EXPECT_FALSE(Registered(n));
    EXPECT_TRUE(AllNeutrals().empty());
    EXPECT_TRUE(n->dead());
    EXPECT_FALSE(n->dieCor());
    EXPECT_FALSE(n->started());
    EXPECT_FALSE(Agent(*n).enabled());
    // Death has no state of its own: the state stays at grabbed, and dead() is what tells the two
    // apart.
    EXPECT_EQ(n->state, NeutralBehaviorState::grabbed);
    ASSERT_NE(n->View(), nullptr) << "the body stays where it fell";
}

TEST_F(NeutralThreatTest, TheTraceNamesTheDeadByTheirIdAndShowsACancelledDeath) {
    BuildTown();
    testsupport::TraceCollector trace;
    auto saved = Place({0, 0, 0}, 0);
    auto struck = Place({4, 0, 0}, 1);
    GameStarted();
    // Both get the same one-second death, so the release below is the one difference between them.
    for (auto& n : {saved, struck}) {
        n->SetGrabbed();
        n->DieAction(1.0f);
    }
    // No frame has run since the strike, so this also covers cancelling a death that has only just
    // been started.
    saved->ReleaseNeutral();
    RunFor(1.5);
    auto killed = trace.Events("NeutralsEventBus.NeutralKilled");
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed[0].Int("neutral"), 1);
    // Two deaths were started but one was cancelled, so a single line shows that a completed death
    // does not log it.
    EXPECT_EQ(trace.Of("log", "STOP!").size(), 1u);
}

// A club enemy shot before its strike lands, in both kinds of level.
struct RescueCase {
    const char* name;
    bool stayingNeutrals;
    // The state expected immediately after the release, before any walk back has been made.
    NeutralBehaviorState afterRelease;
};

void PrintTo(const RescueCase& c, std::ostream* os) {
    *os << c.name;
}

class NeutralRescueTest : public NeutralThreatTest,
                          public ::testing::WithParamInterface<RescueCase> {};

TEST_P(NeutralRescueTest, AReleaseBeforeTheDelayCancelsTheDeath) {
    const RescueCase& c = GetParam();
    TownLayout layout;
    layout.stayingNeutrals = c.stayingNeutrals;
    BuildTown(layout);
    const Vec3 stand{10, 0, 10};
    auto n = Place(stand);
    if (c.stayingNeutrals) {
        n->state = NeutralBehaviorState::stayAllLevel;
        // The stand is read back from the view, so it is the place where the townsperson really
        // is. Both this and the state are set before GameStarted.
        n->startPosition = n->View()->transform().position();
    }
    GameStarted();
    // The attacker drags it a few steps away, then strikes.
    n->SetGrabbed();
    // The drag is six units along x, from 10 to 16, just beyond the arrival distance of five. A
    // shorter drag would leave the stander already counted as back, and its return walk would go
    // untested.
    n->View()->transform().SetPosition({16, 0, 10});
    n->DieAction(kStrikeDelay);
    // Two of the four seconds pass, so the death is still pending when the release comes.
    RunFor(2.0);

    engine::LogCapture log;
    n->ReleaseNeutral();
    EXPECT_EQ(log.Count("STOP!"), 1);
    EXPECT_FALSE(n->dieCor());
    EXPECT_TRUE(Agent(*n).enabled());
    EXPECT_TRUE(Anim(*n).IsTriggerSet("Walk"));
    EXPECT_EQ(n->state, c.afterRelease);
    // "Stay" is cleared so that finding it set at the end shows the return to the stand and not
    // something earlier.
    Anim(*n).ResetTrigger("Stay");
    if (!c.stayingNeutrals) {
        // Every destination is far from here: it walks off, at once or after one pause.
        EXPECT_TRUE(MovesAwayWithin(*n, 8.0)) << "walks on to a new destination";
    }

    // Ten seconds have passed since the strike by the end of this run, well beyond the four-second
    // delay, so a death that survived the release would have shown itself.
    RunFor(8.0);
    EXPECT_TRUE(kills->entries.empty());
    EXPECT_FALSE(n->dead());
    EXPECT_TRUE(Registered(n));
    EXPECT_FALSE(Anim(*n).IsTriggerSet("Die"));
    if (c.stayingNeutrals) {
        EXPECT_EQ(n->state, NeutralBehaviorState::stayAllLevel) << "back at its stand";
        EXPECT_TRUE(Anim(*n).IsTriggerSet("Stay"));
        // Being back means within arrival distance of the stand, not exactly on it.
        EXPECT_LE(engine::Distance(n->View()->transform().position(), stand),
                  Neutral::kArrivalDistance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, NeutralRescueTest,
    ::testing::Values(RescueCase{"Wandering", false, NeutralBehaviorState::walking},
                      RescueCase{"Standing", true, NeutralBehaviorState::goToStartPoint}),
    [](const ::testing::TestParamInfo<RescueCase>& i) { return std::string(i.param.name); });

TEST_F(NeutralThreatTest, ACarriedTownspersonDroppedOnTheWayKeepsItsPlaceAndWalksAgain) {
    BuildTown();
    auto n = Place({0, 0, 0});
    GameStarted();
    auto* carrier = PlaceCollider({0, 0, 0});
    // The grab comes before the parenting and turns the agent off, so from here on the carrier
    // alone decides where the townsperson is.
    n->SetGrabbed();
    n->View()->transform().SetParent(&carrier->transform(), true);
    // Moving the parent takes the child view along, which puts the drop at a different place from
    // the grab.
    carrier->transform().SetPosition({-8, 0, 4});
    RunFor(1.0);
    // The carrier is shot: it lets go first, then releases.
    n->View()->transform().SetParent(nullptr, true);
    engine::LogCapture log;
    n->ReleaseNeutral();
    EXPECT_EQ(log.Count("STOP!"), 0) << "no death was pending";
    EXPECT_TRUE(Registered(n));
    EXPECT_EQ(n->state, NeutralBehaviorState::walking);
    EXPECT_TRUE(MovesAwayWithin(*n, 8.0)) << "every destination is far from the drop";
}

TEST_F(NeutralThreatTest, AReleaseAfterTheDeathChangesNothing) {
    BuildTown();
    auto n = Place({0, 0, 0});
    GameStarted();
    n->SetGrabbed();
    n->DieAction(1.0f);
    RunFor(1.5);
    ASSERT_TRUE(n->dead());
    // The capture starts after the death, so it sees what the late release logs and nothing before
    // it.
    engine::LogCapture log;
    n->ReleaseNeutral();
    EXPECT_EQ(log.Count("STOP!"), 0);
    EXPECT_EQ(n->state, NeutralBehaviorState::grabbed);
    // A release that ignored the death would turn the agent back on and fire "Walk", setting a
    // dead body in motion.
    EXPECT_FALSE(Agent(*n).enabled());
    EXPECT_FALSE(Anim(*n).IsTriggerSet("Walk"));
    EXPECT_EQ(kills->entries.size(), 1u);
}

TEST_F(NeutralThreatTest, ThePendingDeathEndsWithTheView) {
    BuildTown();
    auto n = Place({0, 0, 0});
    GameStarted();
    n->SetGrabbed();
    n->DieAction(1.0f);
    // The view is destroyed while the one-second death is still pending. The two seconds that
    // follow would be enough for it to fire if it did not depend on the view.
    engine::Destroy(&n->View()->gameObject());
    RunFor(2.0);
    EXPECT_EQ(n->View(), nullptr);
    EXPECT_TRUE(kills->entries.empty());
    // Losing the view is not a death: no event is raised and the townsperson does not count as
    // dead.
    EXPECT_FALSE(n->dead());
    n->ReleaseNeutral();  // an enemy dying later finds no view: nothing to do, no crash
    n->StopBehaviour();
    EXPECT_FALSE(n->started());
}

// Fear: enemy-tagged colliders moved in and out of the fear volume (radius 5).
class NeutralFearTest : public NeutralThreatTest {
  protected:
    // A stander does not walk, so an entry or exit in these tests comes from the collider that was
    // moved.
    std::shared_ptr<Neutral> Stander() {
        auto n = Place({0, 0, 0});
        n->state = NeutralBehaviorState::stayAllLevel;
        GameStarted();
        return n;
    }
    static void MoveTo(engine::GameObject* g, Vec3 p) {
        g->transform().SetPosition(p);
        Frames(1);  // the physics step reports the entry or exit
    }
    // With a radius of 5, a distance of 2 is well inside and 30 well outside, so the size of the
    // colliders does not affect the result.
    static constexpr Vec3 kInside{2, 0, 0};
    static constexpr Vec3 kOutside{30, 0, 0};
};

TEST_F(NeutralFearTest, AnEnemyNearShowsOneMarkerAtATimeUntilItLeaves) {
    BuildTown();
    auto n = Stander();
    auto* enemy = PlaceCollider(kOutside);
    // One frame with the enemy outside comes first, so the later move is a real crossing into the
    // volume.
    Frames(1);
    MoveTo(enemy, kInside);
    EXPECT_TRUE(n->nearEnemy());
    EXPECT_EQ(ActiveFearMarkers(*n), 1);
    for (int i = 0; i < 3 * 60 * 2; ++i) {  // six seconds of markers, never two, never none
        Frames(1);
        ASSERT_EQ(ActiveFearMarkers(*n), 1) << "frame " << i;
    }
    MoveTo(enemy, kOutside);
    EXPECT_FALSE(n->nearEnemy());
    // The marker on show when the enemy leaves may have only just appeared, so a whole marker's
    // time has to pass, with a little to spare.
    RunFor(Neutral::kFearEmojiSeconds + 0.1);
    EXPECT_EQ(ActiveFearMarkers(*n), 0);
}

TEST_F(NeutralFearTest, OtherCollidersAreNoThreat) {
    BuildTown();
    auto n = Stander();
    // The collider takes the same path as the enemy in the test above, so its tag is what makes
    // the difference.
    auto* other = PlaceCollider(kOutside, "Neutral");
    Frames(1);
    MoveTo(other, kInside);
    RunFor(1.0);
    EXPECT_FALSE(n->nearEnemy());
    EXPECT_EQ(ActiveFearMarkers(*n), 0);
}

TEST_F(NeutralFearTest, TheFirstEnemyToLeaveEndsTheDisplayAfterTheCurrentMarker) {
    BuildTown();
    auto n = Stander();
    auto* a = PlaceCollider(kOutside);
    auto* b = PlaceCollider({-30, 0, 0});
    Frames(1);
    MoveTo(a, kInside);
    MoveTo(b, {-2, 0, 0});
    // This count already includes the running display, and b's entry is behind it too. One routine
    // fewer at the end therefore means that the display has stopped.
    const std::size_t routines = engine::Routines::Count();
    RunFor(0.5);
    MoveTo(a, kOutside);
    EXPECT_FALSE(n->nearEnemy()) << "one flag for all enemies";
    EXPECT_EQ(ActiveFearMarkers(*n), 1) << "the marker on show stays its time";
    // Part of the marker's time was used up before a left, so one more full duration is enough
    // without a margin.
    RunFor(Neutral::kFearEmojiSeconds);
    EXPECT_EQ(ActiveFearMarkers(*n), 0);
    EXPECT_EQ(engine::Routines::Count(), routines - 1);

    // b is still inside; a coming back starts the display again.
    MoveTo(a, kInside);
    // The flag is set by an entry, not by presence: b stayed inside throughout, and it took a's
    // return to set it again.
    EXPECT_TRUE(n->nearEnemy());
    EXPECT_EQ(ActiveFearMarkers(*n), 1);
}

TEST_F(NeutralFearTest, LeavingAndComingBackWithinOneMarkerRunsTwoDisplays) {
    BuildTown();
    auto n = Stander();
    auto* enemy = PlaceCollider(kOutside);
    Frames(1);
    // The baseline is taken with no display running, so the counts below are the number of
    // displays added to it.
    const std::size_t idle = engine::Routines::Count();
    MoveTo(enemy, kInside);
    RunFor(0.5);
    MoveTo(enemy, kOutside);
    // The first display looks at the flag again only when its marker is over. By then the flag is
    // set once more, so it carries on beside the second display that this entry starts.
    MoveTo(enemy, kInside);
    EXPECT_TRUE(n->nearEnemy());
    EXPECT_EQ(engine::Routines::Count(), idle + 2) << "the first loop goes on: the flag is set";
    // One exit clears the flag that both displays share, so both end after their current markers.
    MoveTo(enemy, kOutside);
    RunFor(Neutral::kFearEmojiSeconds + 0.1);
    EXPECT_EQ(engine::Routines::Count(), idle);
    EXPECT_EQ(ActiveFearMarkers(*n), 0);
}

TEST_F(NeutralFearTest, WithoutMarkersTheDisplayEndsAndWaitsForAnEnemyToLeave) {
    TownLayout layout;
    layout.fearMarkers = 0;
    BuildTown(layout);
    auto n = Stander();
    auto* a = PlaceCollider(kOutside);
    auto* b = PlaceCollider({-30, 0, 0});
    Frames(1);
    // The baseline comes before the entry. The same count afterwards shows that the display ended
    // within the frame that started it.
    const std::size_t idle = engine::Routines::Count();
    engine::LogCapture log;
    MoveTo(a, kInside);
    EXPECT_TRUE(n->nearEnemy());
    EXPECT_EQ(engine::Routines::Count(), idle);
    EXPECT_EQ(log.Lines().size(), 1u) << "one error line";
    ExpectErrors(1);
    // The flag outlives the display, so b's entry finds it already set and starts nothing. A
    // second error line would betray a new attempt.
    MoveTo(b, {-2, 0, 0});
    EXPECT_EQ(log.Lines().size(), 1u) << "no new display while the flag stays set";
    // An exit clears the flag even though no display is running, and the next entry can then try
    // again.
    MoveTo(a, kOutside);
    EXPECT_FALSE(n->nearEnemy());
}

}  // namespace
