// The report's attempt log on the real game: what each shot counts as and what each death is
// put down to, from the hits the shots deliver.

#include "app/AttemptLog.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyModel.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyView.h"
#include "game/level/Level.h"
#include "support/GameFixture.h"

namespace {

using Brakvale::EnemyPartType;
using Brakvale::EventSystem;
using Brakvale::GameData;

// Drives the attempt log through a booted game: enemies are spawned by hand, enemy hit events are
// raised on them, and the result is read back as JSON. The fixture attaches its log before the
// game boots, so the start event of the first frame reaches it and opens the attempt. A test then
// spawns, raises hits and steps frames before it calls Attempt. The hits go to the shared event
// system and not to the log, so the counts also depend on what the game makes of each hit.
class AttemptLogTest : public testsupport::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        log.Attach();
        Boot();
        Frames(1);  // start-up: GameStarted opens the attempt
    }
    void TearDown() override {
        // SetUp in reverse: the log was attached after the base set-up, so it is detached before
        // the base tear-down.
        log.Detach();
        GameTest::TearDown();
    }
    // An enemy put into play as the sequencer does, on a spawn point of its own and without a
    // lit dynamite stick, so that no death sets off another.
    std::shared_ptr<Brakvale::Enemy> Spawn(Brakvale::EnemyType type) {
        auto e = Brakvale::Enemy::Create(type);
        if (auto& stick = e->View()->model->dynamite) stick->gameObject().SetActive(false);
        const auto& points = GameData::Instance().CurLevel()->View()->enemiesSpawnPoints;
        // The counter wraps around the list: with 3 points the fourth enemy gets 3 % 3 = 0, the
        // first point again.
        e->View()->transform().SetPosition(points.at(spawned++ % points.size())->position());
        e->View()->agent->SetEnabled(true);
        e->StartLogic();
        Brakvale::PlayReports::EnemySpawned(e->View().Get(), type, 0);
        return e;
    }
    // Returns the first part of that type, or an empty handle if the model has none; HitPart puts
    // either into the event unchecked.
    static engine::Handle<Brakvale::EnemyPartTarget> Part(const Brakvale::Enemy& e,
                                                          EnemyPartType type) {
        for (const auto& p : e.View()->model->parts)
            if (p->partType == type) return p;
        return {};
    }
    static void HitPart(const Brakvale::Enemy& e, EnemyPartType type) {
        EventSystem::Instance().EnemyEvents().HitEnemyPart.Raise(e.View(), Part(e, type),
                                                                 e.View()->transform().position());
    }
    static void HitBody(const Brakvale::Enemy& e) {
        EventSystem::Instance().EnemyEvents().HitEnemyTors.Raise(e.View());
    }
    nlohmann::json Attempt() const {
        return nlohmann::json::parse(log.ToJson(engine::Time::Now())).at(0);
    }

    app::AttemptLog log;
    std::size_t spawned = 0;
};

TEST_F(AttemptLogTest, ShotsAndKillsAreCountedByWhatTheyStruckAndHowTheEnemyDied) {
    auto byHead = Spawn(Brakvale::EnemyType::normal);
    auto byBody = Spawn(Brakvale::EnemyType::normal);
    auto byLegs = Spawn(Brakvale::EnemyType::withClub);
    Frames(1);
    HitPart(*byHead, EnemyPartType::head);
    for (int i = 0; i < 3; ++i) HitBody(*byBody);
    HitPart(*byLegs, EnemyPartType::hand);
    HitPart(*byLegs, EnemyPartType::leg);
    HitBody(*byLegs);
    HitBody(*byHead);  // a bullet arriving after its enemy died
    Frames(1);

    auto a = Attempt();
    EXPECT_EQ(a["level"], 0);
    EXPECT_EQ(a["result"], "unfinished");
    EXPECT_EQ(a["enemiesSpawned"], 3);
    // The head, hand and leg hits make 3. The three body hits on byBody and the one on byLegs make
    // 4, and the late hit on the dead byHead is the single miss.
    EXPECT_EQ(a["shots"]["enemyPart"], 3);
    EXPECT_EQ(a["shots"]["enemy"], 4);
    EXPECT_EQ(a["shots"]["miss"], 1);
    EXPECT_EQ(a["enemiesKilled"]["head"], 1);
    EXPECT_EQ(a["enemiesKilled"]["body"], 2) << "the club enemy's last point went to a body shot";
    EXPECT_EQ(a["enemiesKilled"]["parts"], 0);
    EXPECT_EQ(a["enemiesKilled"]["blast"], 0);
}

TEST_F(AttemptLogTest, ADeathWithoutAHitOfItsOwnIsABlast) {
    auto shot = Spawn(Brakvale::EnemyType::normal);
    auto blown = Spawn(Brakvale::EnemyType::normal);
    Frames(1);
    // The blast comes from one unit away and no hit event is raised for this enemy, so its death
    // has no shot to be put down to.
    blown->BlowAction(blown->View()->transform().position() + engine::Vec3{1, 0, 0});
    HitPart(*shot, EnemyPartType::leg);
    HitPart(*shot, EnemyPartType::hand);
    HitPart(*shot, EnemyPartType::leg);
    Frames(1);
    auto a = Attempt();
    EXPECT_EQ(a["enemiesKilled"]["blast"], 1);
    EXPECT_EQ(a["enemiesKilled"]["parts"], 1);
}

TEST_F(AttemptLogTest, TheFirstResultHoldsAndTimesTheAttempt) {
    // SetUp has already run the frame that opens the attempt, so Lose falls 2.0 s into it. The Win
    // one second later must change neither the result nor the time.
    RunFor(2.0);
    EventSystem::Instance().MainEvents().Lose.Raise();
    RunFor(1.0);
    EventSystem::Instance().MainEvents().Win.Raise();
    auto a = Attempt();
    EXPECT_EQ(a["result"], "lost");
    EXPECT_NEAR(a["seconds"].get<double>(), 2.0, 1e-6);
}

}  // namespace
