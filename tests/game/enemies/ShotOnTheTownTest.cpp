// The shipped town, played headless with a scripted pointer: a drag puts the sight on an enemy
// placed for the test, and the trace shows the shots, the hits and the death.

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "game/core/ActorIds.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/enemies/Enemy.h"
#include "game/hero/Hero.h"
#include "game/hero/HeroFixture.h"
#include "support/GameFixture.h"
#include "support/TraceCollector.h"

namespace {

using namespace Brakvale;
using engine::Vec3;

class ShotOnTheTownTest : public testsupport::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::Input::SetScreenSize(1280, 720);
        pointer = std::make_shared<testsupport::PointerScript>();
        engine::Input::SetSource(pointer);
    }
    void TearDown() override {
        // What a restart does: every actor lets go of the buses.
        EventSystem::Instance().MainEvents().Unsubscribe.Raise();
        engine::Input::SetSource(nullptr);
        GameTest::TearDown();
    }
    std::shared_ptr<testsupport::PointerScript> pointer;
};

TEST_F(ShotOnTheTownTest, ADraggedSightKillsThePlacedEnemyAndTheTraceTellsIt) {
    testsupport::TraceCollector trace;
    Boot();
    Frames(2);
    HeroView* hero = GameData::Instance().CurHero()->View();
    ASSERT_NE(hero, nullptr);

    // Press, then drag to the side and down over half a second.
    pointer->Press(640, 360);
    for (int i = 1; i <= 30; ++i) pointer->Move(640.0f + 4.0f * i, 360.0f - 2.0f * i);
    Frames(31);

    // Stand an enemy where the sight line passes at chest height.
    const Vec3 from = hero->aimCross->position();
    const Vec3 dir = (hero->aimGlass->position() - from).Normalized();
    ASSERT_LT(dir.y, -0.05f) << "the sight must look down into the town";
    const float chest = 1.1f;
    const Vec3 at = from + dir * ((chest - from.y) / dir.y);
    auto enemy = Enemy::Create(EnemyType::normal);
    if (Dynamite* d = enemy->View()->model->dynamite.Get()) d->gameObject().SetActive(false);
    enemy->View()->transform().SetPosition({at.x, 0, at.z});
    engine::Physics::SyncTransforms();
    const auto id = ActorIds::EnemyId(enemy->View().Get());
    ASSERT_TRUE(id.has_value());

    // Hold still until it dies (three body hits, more than a second apart).
    for (int i = 0; i < 60 * 8 && !enemy->dead; ++i) {
        pointer->Move(760, 300);
        Frames(1);
    }
    ASSERT_TRUE(enemy->dead);

    int firstShot = -1, firstHit = -1, death = -1;
    const auto& records = trace.Records();
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const auto& r = records[static_cast<std::size_t>(i)];
        if (r.type == "shot" && r.shot.enemy == id && firstShot < 0) firstShot = i;
        if (r.type == "event" &&
            (r.name == "EnemyEventBus.HitEnemyTors" || r.name == "EnemyEventBus.HitEnemyPart") &&
            r.Int("enemy") == *id && firstHit < 0)
            firstHit = i;
        if (r.type == "event" && r.name == "EnemyEventBus.EnemyKilled" && firstHit >= 0 &&
            death < 0)
            death = i;
    }
    EXPECT_GE(firstShot, 0);
    EXPECT_GT(firstHit, firstShot);
    EXPECT_GT(death, firstHit);
}

}  // namespace
