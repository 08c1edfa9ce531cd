/*
 * Lights a house built from bare objects and checks when each window opens, which windows show
 * fire, when the house is burnt whole and when the person inside dies. MakeHouse comes first, as
 * it builds the house and sets the zero of the clock; StartFire then lights it, and RunWatching
 * plays frames while filling the Watch record. ExpectAt compares that record with the expected
 * second. House and record belong to the fixture, so later RunWatching calls add to the same
 * history, which lets a test stop, relight or share a fire halfway.
 */
#include "game/level/Building.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "support/EngineFixture.h"

namespace {

using Brakvale::Building;
using Brakvale::InBuildingNeutral;

constexpr float kDelay = 2.0f;

// What happened to a house, in game seconds since the test began.
struct Watch {
    // Entry i belongs to window i and stays empty until that window is first seen hidden; the
    // first time is kept.
    std::vector<std::optional<double>> opened;  // window hidden
    // Stays true once the fire has been seen, even if the effect is hidden again later.
    std::vector<bool> burning;                  // fire effect shown
    std::optional<double> fullFire;
    std::optional<double> neutralDied;
};

class BuildingTest : public testsupport::EngineTest {
  protected:
    // A house with `count` windows; the townsperson sits in window `human` when `withNeutral`.
    Building* MakeHouse(int count, int human, bool withNeutral) {
        auto root = engine::GameObject::Create("House");
        house = root->AddComponent<Building>();
        for (int i = 0; i < count; ++i) {
            auto window = engine::GameObject::Create("Window" + std::to_string(i));
            auto fire = engine::GameObject::Create("Fire" + std::to_string(i));
            // Must be off before the first frame, because RunWatching counts any active effect as
            // a burning window.
            fire->SetActive(false);
            window->transform().SetParent(&root->transform());
            fire->transform().SetParent(&root->transform());
            house->windows.push_back(window);
            house->fireEffects.push_back(fire);
        }
        // Set whether or not a person is added, so a case can name a window that has nobody in it.
        house->humanShowingIndex = human;
        if (withNeutral) {
            auto person = engine::GameObject::Create("Person");
            person->transform().SetParent(&root->transform());
            auto* n = person->AddComponent<InBuildingNeutral>();
            // Kept in the fixture for RunWatching; it stays null in a house without a person, and
            // no death is looked for then.
            anim = person->AddComponent<engine::Animator>();
            n->anim = engine::HandleTo(anim);
            house->curNeutral = engine::HandleTo(n);
        }
        // The house joins the scene only when its lists and children are complete, and the clock
        // of the test starts from that moment.
        engine::SceneManager::Instance().AddRoot(root);
        start = engine::Time::Now();
        return house;
    }

    // Runs frame by frame for `seconds`, noting when each change first shows.
    void RunWatching(double seconds) {
        const std::size_t n = house->fireEffects.size();
        // On a second call the sizes are unchanged, so the times noted earlier survive.
        watch.opened.resize(n);
        watch.burning.resize(n, false);
        const double end = engine::Time::Now() + seconds;
        // A frame is played only if it fits in the time left; the tiny allowance keeps rounding in
        // the summed frame times from dropping the last one.
        while (engine::Time::Now() + testsupport::kDt <= end + 1e-9) {
            engine::Engine::Frame(testsupport::kDt);
            const double t = engine::Time::Now() - start;
            for (std::size_t i = 0; i < n; ++i) {
                if (!watch.opened[i] && !house->windows[i]->activeSelf()) watch.opened[i] = t;
                if (house->fireEffects[i]->activeSelf()) watch.burning[i] = true;
            }
            if (!watch.fullFire && house->fullFire) watch.fullFire = t;
            // The death is recognised by the Die trigger being set on the animator, not by any
            // change of state.
            if (!watch.neutralDied && anim && anim->IsTriggerSet("Die")) watch.neutralDied = t;
        }
    }

    Building* house = nullptr;
    engine::Animator* anim = nullptr;
    double start = 0;
    Watch watch;
};

// Within one frame of the expected second.
void ExpectAt(const std::optional<double>& when, double seconds, const std::string& what) {
    // A fatal assertion leaves only this helper: it protects the dereference below, while the
    // calling test carries on with its other checks.
    ASSERT_TRUE(when.has_value()) << what << " never happened";
    EXPECT_NEAR(*when, seconds, testsupport::kDt + 1e-6) << what;
}

struct WindowCase {
    const char* name;
    int human;
    bool withNeutral;
    std::vector<bool> burns;  // per window
    // Seconds after lighting; empty when no death may happen.
    std::optional<double> dieAt;
};

// Found by GoogleTest when it prints a parameter, so failures show the case name instead of raw
// bytes.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class BuildingWindowTest : public BuildingTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(BuildingWindowTest, WindowsOpenEveryDelayAndTheHouseBurnsWholeAtTheLast) {
    const WindowCase& c = GetParam();
    MakeHouse(4, c.human, c.withNeutral);
    house->StartFire(kDelay);
    // The last window opens at 8 s, so the extra 4 s also show that nobody dies late where no
    // death is expected.
    RunWatching(12.0);
    for (std::size_t i = 0; i < 4; ++i) {
        ExpectAt(watch.opened[i], kDelay * static_cast<double>(i + 1),
                 "window " + std::to_string(i));
        EXPECT_EQ(watch.burning[i], c.burns[i]) << "window " << i;
    }
    // Four windows at 2 s each: the house is whole on fire with the last opening, not a delay
    // after it.
    ExpectAt(watch.fullFire, 8.0, "fullFire");
    EXPECT_EQ(house->firedHoles, 4);
    if (c.dieAt) {
        ExpectAt(watch.neutralDied, *c.dieAt, "the townsperson's death");
    } else {
        EXPECT_FALSE(watch.neutralDied.has_value());
    }
    // The claim was never handed back; the fire ends by itself once no window is left.
    EXPECT_FALSE(house->IsBurning());
}

// In the second case window 1 opens at 2 * 2 = 4 s and the death follows 3 s later, at 7 s. The
// third shows that the marked window stays without fire even with nobody in it. In the fourth,
// index 4 is past the last window, 3, so every window burns and the person lives.
INSTANTIATE_TEST_SUITE_P(
    Houses, BuildingWindowTest,
    ::testing::Values(WindowCase{"NoTownsperson", -1, false, {true, true, true, true}, {}},
                      WindowCase{"TownspersonInWindow1", 1, true, {true, false, true, true}, 7.0},
                      WindowCase{"Window1EmptyOfPeople", 1, false, {true, false, true, true}, {}},
                      WindowCase{
                          "ShowingIndexPastTheWindows", 4, true, {true, true, true, true}, {}}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

TEST_F(BuildingTest, AStoppedFireGoesOnFromItsCountAfterOneDelay) {
    MakeHouse(4, -1, false);
    auto claim = house->StartFire(kDelay);
    // Windows open at 2 s and 4 s, so the count is 2 when the fire is stopped at 4.5 s.
    RunWatching(4.5);
    house->StopFire(claim);
    EXPECT_FALSE(house->IsBurning());
    EXPECT_EQ(house->firedHoles, 2);
    // Reaches 7.5 s, past the 6 s at which the third window would have opened.
    RunWatching(3.0);  // stays as it is while nobody burns it
    EXPECT_FALSE(watch.opened[2].has_value());
    EXPECT_FALSE(house->fullFire);

    // The half second already spent on the third window is lost: relit at 7.5 s, it opens at 9.5 s
    // and the fourth at 11.5 s, inside the 5 s played below.
    const double relit = engine::Time::Now() - start;
    house->StartFire(kDelay);
    RunWatching(5.0);
    ExpectAt(watch.opened[2], relit + kDelay, "third window");
    ExpectAt(watch.opened[3], relit + 2 * kDelay, "fourth window");
    EXPECT_TRUE(house->fullFire);
}

TEST_F(BuildingTest, AHouseAlreadyBurntWholeFinishesAtOnce) {
    MakeHouse(3, -1, false);
    // The count already equals the number of windows, so StartFire has nothing to wait for and
    // sets fullFire within the call; no frame is played here. The caller still gets a valid claim.
    house->firedHoles = 3;
    auto claim = house->StartFire(kDelay);
    EXPECT_TRUE(claim);
    EXPECT_TRUE(house->fullFire);
    EXPECT_FALSE(house->IsBurning());
}

TEST_F(BuildingTest, AHouseOutOfPlayCannotBeLit) {
    MakeHouse(3, -1, false);
    // On an inactive house StartFire returns an empty claim and registers no burner.
    house->gameObject().SetActive(false);
    EXPECT_FALSE(house->StartFire(kDelay));
    EXPECT_FALSE(house->IsBurning());
    EXPECT_EQ(house->BurnerCount(), 0u);
}

// Two fire enemies on one house: one routine only, and the fire goes on while anyone burns it.
TEST_F(BuildingTest, TwoBurnersShareOneFireAndTheFirstLeavingStopsNothing) {
    MakeHouse(4, -1, false);
    auto first = house->StartFire(kDelay);
    RunWatching(1.0);
    // Taken while the first fire is running, so an equal count after the second StartFire shows
    // that it joined that fire.
    const std::size_t routines = engine::Routines::Count();
    auto second = house->StartFire(kDelay);
    EXPECT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(engine::Routines::Count(), routines);  // no second routine
    // The first claim goes back at 3.5 s, between the openings at 2 s and 4 s, so a restart or a
    // pause would shift the times checked below.
    RunWatching(2.5);
    house->StopFire(first);  // the first enemy is shot dead
    EXPECT_TRUE(house->IsBurning());
    RunWatching(8.0);
    for (std::size_t i = 0; i < 4; ++i)
        ExpectAt(watch.opened[i], kDelay * static_cast<double>(i + 1),
                 "window " + std::to_string(i));
    ExpectAt(watch.fullFire, 8.0, "fullFire");
    EXPECT_EQ(house->firedHoles, 4);
}

TEST_F(BuildingTest, OnlyTheLastBurnerLeavingPutsTheFireOut) {
    MakeHouse(4, -1, false);
    auto first = house->StartFire(kDelay);
    auto second = house->StartFire(kDelay);
    RunWatching(2.5);
    house->StopFire(second);
    // If a repeated return were counted as another burner leaving, the fire would go out here
    // while the first claim is still held.
    house->StopFire(second);                    // returned twice: no effect
    house->StopFire({});                        // empty: no effect
    house->StopFire(Building::FireClaim{999});  // never given: no effect
    EXPECT_TRUE(house->IsBurning());
    house->StopFire(first);
    EXPECT_FALSE(house->IsBurning());
    // Only the window of the 2 s mark has opened; the next was due at 4 s, well inside this run.
    RunWatching(6.0);
    EXPECT_EQ(house->firedHoles, 1);
    EXPECT_FALSE(house->fullFire);
}

TEST_F(BuildingTest, TheTownspersonsDeathRunsOnAfterTheFireIsPutOut) {
    MakeHouse(4, 0, true);
    auto claim = house->StartFire(kDelay);
    RunWatching(2.5);  // window 0 opened at 2 s: death due at 5 s
    house->StopFire(claim);
    // Plays on to 6.5 s with no burner left; the death, once set going by the opened window, no
    // longer depends on the fire.
    RunWatching(4.0);
    ExpectAt(watch.neutralDied, 5.0, "the townsperson's death");
    EXPECT_EQ(house->firedHoles, 1);
}

}  // namespace
