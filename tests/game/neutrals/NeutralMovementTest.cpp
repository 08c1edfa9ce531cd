/*
 * Checks how a townsperson is built, starts to walk, arrives and pauses. The tests that move one
 * lay out the town, place the townsperson, adjust its state if needed and then raise GameStarted,
 * because it has no path and its tick is idle before that. Time passes through the frames the
 * tests run. Decisions that leave no direct mark are seen from outside: the random draw counter
 * reveals an arrival, and handler counts reveal what creation attached.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/random/Random.h"
#include "engine/time/Time.h"
#include "game/core/ActorIds.h"
#include "game/neutrals/TownFixture.h"
#include "support/VecAsserts.h"

namespace {

using namespace towntest;
using Brakvale::EventSystem;
using Brakvale::GameData;

// Handlers on Unsubscribe, GameStarted and OnUpdate.
std::vector<std::size_t> MainHandlerCounts() {
    auto& m = EventSystem::Instance().MainEvents();
    // The order matters: callers use index 0 for Unsubscribe, 1 for GameStarted and 2 for
    // OnUpdate.
    return {m.Unsubscribe.Count(), m.GameStarted.Count(), m.OnUpdate.Count()};
}

class NeutralMovementTest : public TownTest {};

TEST_F(NeutralMovementTest, CreationBuildsTheViewWithItsBodyAndRegistersIt) {
    BuildTown();
    const auto before = MainHandlerCounts();
    auto n = Neutral::Create(1);
    ASSERT_NE(n->View(), nullptr);
    EXPECT_EQ(n->View()->gameObject().name, "Neutral");
    auto* body = n->View()->model.Get();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->gameObject().name, "Body1");
    EXPECT_EQ(body->transform().parent(), &n->View()->transform());
    testsupport::ExpectNear(body->transform().localPosition(), Vec3{}, 1e-6f);
    EXPECT_EQ(n->state, NeutralBehaviorState::walking);
    EXPECT_FALSE(n->started());
    EXPECT_TRUE(Registered(n));
    EXPECT_EQ(Brakvale::ActorIds::NeutralId(n.get()), 1) << "the trace names it by its id";
    EXPECT_EQ(n->View()->bigTrigger->gameObject().name, "BigTrigger");

    auto after = MainHandlerCounts();
    // Creation adds one handler to each of the three events, so a second subscription would fail
    // here as surely as a forgotten one. The printed index tells which event is off.
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i] + 1) << i;
}

TEST_F(NeutralMovementTest, ABodyPastTheListThrowsAndLeavesNothingBehind) {
    BuildTown();
    // Both baselines are taken after BuildTown, so the town's own objects and handlers are not
    // mistaken for leftovers of the failed creation.
    const auto objects = engine::SceneManager::Instance().ObjectCount();
    const auto before = MainHandlerCounts();
    // Body index 1 works in the creation test and 2 throws, so 2 is the first index past the end
    // of this town's list.
    EXPECT_THROW(Neutral::Create(2), std::out_of_range);
    EXPECT_TRUE(AllNeutrals().empty());
    EXPECT_EQ(engine::SceneManager::Instance().ObjectCount(), objects);
    EXPECT_EQ(MainHandlerCounts(), before);
}

TEST_F(NeutralMovementTest, UnsubscribeDetachesExactlyWhatCreationAttached) {
    BuildTown();
    const auto before = MainHandlerCounts();
    auto n = Place({0, 0, 0});
    // The weak pointer watches the object without owning it. Once the registry is emptied and n is
    // reset, a pointer that has not expired would mean that some handler or list still holds the
    // townsperson.
    std::weak_ptr<Neutral> weak = n;
    EventSystem::Instance().MainEvents().Unsubscribe.Raise();
    auto after = MainHandlerCounts();
    // Index 0 is not compared, so this test says nothing about the count on Unsubscribe itself.
    // The two events that drive the townsperson must be back at their earlier counts.
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    // The fear volume no longer reaches it either.
    PlaceCollider({1, 0, 0});
    Frames(2);
    EXPECT_FALSE(n->nearEnemy());
    GameData::Instance().ReinitAll();  // the next start-up drops the old townspeople
    n.reset();
    EXPECT_TRUE(weak.expired()) << "a detached townsperson must not be kept alive";
}

TEST_F(NeutralMovementTest, AWalkerHeadsForOneOfTheDestinationsAtTheStart) {
    TownLayout layout;
    BuildTown(layout);
    auto n = Place({0, 0, 0});
    EXPECT_FALSE(Agent(*n).hasPath()) << "nothing moves before GameStarted";
    GameStarted();
    EXPECT_TRUE(n->started());
    ASSERT_TRUE(Agent(*n).hasPath());
    const Vec3 end = Agent(*n).destination();
    bool known = false;
    // Half a unit of tolerance is allowed between the agent's end point and the layout's
    // destination, so the two need not match exactly.
    for (Vec3 d : layout.destinations) known = known || engine::Distance(end, d) < 0.5f;
    EXPECT_TRUE(known) << "heads for " << end.x << "," << end.y << "," << end.z;
}

TEST_F(NeutralMovementTest, AStandingTownspersonNeverMovesOnItsOwn) {
    BuildTown();
    auto n = Place({3, 0, 3});
    // The state is set before GameStarted, so the start already finds a stander and must not give
    // it a path.
    n->state = NeutralBehaviorState::stayAllLevel;
    const Vec3 at = n->View()->transform().position();
    GameStarted();
    RunFor(20.0);
    EXPECT_EQ(n->state, NeutralBehaviorState::stayAllLevel);
    EXPECT_FALSE(Agent(*n).hasPath());
    testsupport::ExpectNear(n->View()->transform().position(), at, 1e-4f);
}

TEST_F(NeutralMovementTest, TheTickDoesNothingBeforeTheStartOrAfterAStop) {
    TownLayout layout;
    layout.destinations = {{2, 0, 0}};  // within reach: an active walker draws every arrival
    BuildTown(layout);
    auto n = Place({0, 0, 0});
    n->state = NeutralBehaviorState::stayInIdle;
    auto draws = engine::Random::DrawCount();
    // Six seconds is longer than the longest pause of five, so a running tick would have moved
    // stayT off zero and ended the pause as well.
    RunFor(6.0);
    EXPECT_EQ(n->state, NeutralBehaviorState::stayInIdle);
    EXPECT_EQ(n->stayT(), 0.0f);
    EXPECT_EQ(engine::Random::DrawCount(), draws);

    // The second half stops a walker that has already started. Its one destination lies two units
    // away, within arrival distance, so a tick that still ran would show up as new draws.
    n->state = NeutralBehaviorState::walking;
    GameStarted();
    n->StopBehaviour();
    EXPECT_FALSE(n->started());
    EXPECT_FALSE(Agent(*n).enabled());
    // The counter is read again because the start may have drawn numbers of its own.
    draws = engine::Random::DrawCount();
    const Vec3 at = n->View()->transform().position();
    RunFor(6.0);
    EXPECT_EQ(n->state, NeutralBehaviorState::walking) << "a stop keeps the state";
    EXPECT_EQ(engine::Random::DrawCount(), draws);
    testsupport::ExpectNear(n->View()->transform().position(), at);
}

// The arrival test, seen through the coin drawn on arrival: an agent that cannot move keeps
// the remaining distance its path was given.
struct ArrivalCase {
    const char* name;
    Vec3 start;
    Vec3 destination;
    bool islandAtDestination;  // destination on ground of its own, off the town's mesh
    bool arrives;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) {
    *os << c.name;
}

class NeutralArrivalTest : public TownTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(NeutralArrivalTest, ArrivesOnlyOnACompletePathWithinFiveUnits) {
    const ArrivalCase& c = GetParam();
    TownLayout layout;
    layout.groundSize = 30;
    layout.destinations = {c.destination};
    // With no speed the agent stays at its start, so the distance tested on the first tick is the
    // one set by the case.
    layout.agentSpeed = 0;
    // The island joins the scene ahead of BuildTown, so it is already there when the town is set
    // up.
    if (c.islandAtDestination) {
        auto island = engine::GameObject::Create("Island");
        island->transform().SetPosition(c.destination);
        island->AddComponent<engine::NavMeshSource>()->size = {4, 0, 4};
        engine::SceneManager::Instance().AddRoot(island);
    }
    BuildTown(layout);
    auto n = Place(c.start);
    GameStarted();
    // Reading the counter after GameStarted leaves out draws made while choosing the first
    // destination. What the next frame adds comes from the arrival rule.
    const auto draws = engine::Random::DrawCount();
    Frames(1);
    // The comparison asks whether anything was drawn, not how much, since an arrival that walks on
    // may need more draws than one that pauses.
    EXPECT_EQ(engine::Random::DrawCount() > draws, c.arrives)
        << "remaining " << Agent(*n).remainingDistance();
}

// The limit is inclusive: a remaining distance of 5 arrives and 6 does not. The last two cases
// show that a short distance is not enough. From x = 12 towards the island at x = 18 the path is
// incomplete, and a start off the mesh gets no arrival although its destination is two units away.
INSTANTIATE_TEST_SUITE_P(
    Distances, NeutralArrivalTest,
    ::testing::Values(ArrivalCase{"FourUnits", {0, 0, 0}, {4, 0, 0}, false, true},
                      ArrivalCase{"ExactlyFive", {0, 0, 0}, {5, 0, 0}, false, true},
                      ArrivalCase{"SixUnits", {0, 0, 0}, {6, 0, 0}, false, false},
                      ArrivalCase{"PartialPathEndingClose", {12, 0, 0}, {18, 0, 0}, true, false},
                      ArrivalCase{"StartOffTheMesh", {0, 0, 40}, {0, 0, 42}, false, false}),
    [](const ::testing::TestParamInfo<ArrivalCase>& i) { return std::string(i.param.name); });

// Watches one walker for a long while and checks every arrival against the walking rule.
TEST_F(NeutralMovementTest, ArrivalsEitherWalkOnAtOnceOrPauseTwoToFiveSeconds) {
    // A fixed seed repeats the same coin tosses on every run, so the counts reached below do not
    // vary by chance.
    engine::Random::Seed(8);
    BuildTown();
    auto n = Place({0, 0, 0});
    const int builds = engine::NavMesh::BuildCount();
    GameStarted();
    engine::Animator& anim = Anim(*n);
    int walkedOn = 0;
    int paused = 0;
    // The cap is 60 * 240 = 14400 frames, four minutes at 60 frames a second. The loop ends sooner
    // once three arrivals of both kinds have been seen.
    for (int frame = 0; frame < 60 * 240 && (walkedOn < 3 || paused < 3); ++frame) {
        const auto before = n->state;
        const Vec3 heading = Agent(*n).destination();
        const bool hadPath = Agent(*n).hasPath();
        // Triggers are cleared before the frame, so one found set afterwards was fired by that
        // frame and not by an earlier arrival.
        anim.ResetTrigger("Stay");
        anim.ResetTrigger("Walk");
        Frames(1);
        if (before == NeutralBehaviorState::walking && n->state == NeutralBehaviorState::walking &&
            hadPath && !Agent(*n).hasPath()) {
            // Without this skip, a destination that changes merely because the path ended could be
            // counted as a new choice.
            continue;  // reached the end this frame: the rule runs on the next one
        }
        if (before == NeutralBehaviorState::walking &&
            n->state == NeutralBehaviorState::stayInIdle) {
            ++paused;
            EXPECT_TRUE(anim.IsTriggerSet("Stay"));
            EXPECT_GE(n->timeToStay(), Neutral::kMinStay);
            EXPECT_LE(n->timeToStay(), Neutral::kMaxStay);
            EXPECT_EQ(n->stayT(), 0.0f);
        } else if (before == NeutralBehaviorState::stayInIdle &&
                   n->state == NeutralBehaviorState::walking) {
            // The end of a pause is checked but counted in neither total, since it is not an
            // arrival.
            EXPECT_TRUE(anim.IsTriggerSet("Walk"));
            EXPECT_EQ(n->stayT(), 0.0f);
        } else if (before == NeutralBehaviorState::walking &&
                   !(engine::Distance(Agent(*n).destination(), heading) < 1e-3f) &&
                   n->state == NeutralBehaviorState::walking) {
            // The negated less-than also holds when the distance is not a number, as between two
            // infinite positions, so a destination without finite coordinates counts as changed
            // too.
            ++walkedOn;
            EXPECT_FALSE(anim.IsTriggerSet("Stay") || anim.IsTriggerSet("Walk"));
        }
    }
    // The checks inside the loop prove nothing if their branches are never reached, so both kinds
    // of arrival must have occurred.
    EXPECT_GE(walkedOn, 3);
    EXPECT_GE(paused, 3);
    EXPECT_EQ(engine::NavMesh::BuildCount(), builds) << "paths come from the existing mesh";
}

TEST_F(NeutralMovementTest, APauseEndsOnlyOnceItsTimeIsExceeded) {
    TownLayout layout;
    layout.destinations = {{2, 0, 0}};
    BuildTown(layout);
    auto n = Place({0, 0, 0});
    GameStarted();
    // An arrival may walk on instead of pausing, so the test waits up to 30 seconds for the coin
    // to choose a pause.
    for (int i = 0; i < 60 * 30 && n->state != NeutralBehaviorState::stayInIdle; ++i) Frames(1);
    ASSERT_EQ(n->state, NeutralBehaviorState::stayInIdle);
    // One frame exactly as long as the pause: equal is not over.
    engine::Engine::Frame(static_cast<double>(n->timeToStay()));
    EXPECT_EQ(n->state, NeutralBehaviorState::stayInIdle);
    // Exact equality is sound here: stayT starts from zero and grows by a single frame whose
    // length is the pause itself, with no rounding from many small steps.
    EXPECT_EQ(n->stayT(), n->timeToStay());
    // One more millisecond tips the strict comparison: for a pause of 3 seconds, 3 > 3 is false
    // and 3.001 > 3 is true.
    engine::Engine::Frame(1e-3);
    EXPECT_EQ(n->state, NeutralBehaviorState::walking);
    EXPECT_EQ(n->stayT(), 0.0f);
    // The only destination is near enough to count as reached at once, so having no path is also
    // valid after the pause.
    EXPECT_TRUE(Agent(*n).hasPath() || Agent(*n).remainingDistance() <= Neutral::kArrivalDistance);
}

}  // namespace
