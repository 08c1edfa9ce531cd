// A won level whose boss was killed in the middle of a meal: its victim stays listed after
// its view went with the boss, and the celebration must still end with the win screen.

#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/EnemyFixture.h"
#include "game/level/LevelCompleteActions.h"
#include "support/TraceCollector.h"

namespace {

using namespace enemytest;

class WinAfterABossMealTest : public EnemyTest {
  protected:
    void SetUp() override {
        EnemyTest::SetUp();
        Spawn("LevelCompleteActions")->AddComponent<LevelCompleteActions>();
    }
    testsupport::TraceCollector trace;
};

TEST_F(WinAfterABossMealTest, TheWinScreenComesSixSecondsAfterWin) {
    auto boss = PlaceEnemy(EnemyType::boss, {0, 0, 0});
    auto victim = PlaceNeutral({1.0f, 0, 0});
    auto survivor = PlaceNeutral({-20.0f, 0, -20.0f});
    engine::Handle<NeutralView> victimView = victim->ViewHandle();
    Frames(1);
    ASSERT_EQ(boss->carryingNeutral, victim) << "the meal has begun";

    RunFor(3.0);
    for (int i = 0; i < 6; ++i) ShootTorso(boss);
    ASSERT_TRUE(boss->dead);

    // A later wave, cleared.
    auto last = PlaceEnemy(EnemyType::normal, {20, 0, 20});
    RunFor(1.0);
    ShootPart(last, EnemyPartType::head);
    ASSERT_TRUE(last->dead);
    RunFor(3.0);
    ASSERT_TRUE(victimView.IsNull()) << "the victim's view went with the boss";
    ASSERT_TRUE(Registered(victim)) << "but it is still listed";

    double win = engine::Time::Now();
    EventSystem::Instance().MainEvents().Win.Raise();
    RunFor(6.5);
    auto shown = trace.Events("UiEventBus.ShowWinScreen");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0].t - win, 6.0, testsupport::kDt + 1e-6);
    float yaw = survivor->View()->transform().eulerAngles().y;
    EXPECT_NEAR(std::remainder(yaw - 270.0f, 360.0f), 0.0f, 0.01f) << "the survivor celebrated";
    for (const auto& line : trace.Of("log"))
        EXPECT_EQ(line.name.find("rror"), std::string::npos) << line.name;
}

}  // namespace
