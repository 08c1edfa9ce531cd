// A scripted drag on the shipped town: the sight is put on an enemy placed for the test, and
// the trace shows the shot, the hit and the death.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/InputScript.h"
#include "app/Trace.h"
#include "engine/math/Quat.h"
#include "engine/time/Time.h"
#include "game/core/ActorIds.h"
#include "game/core/GameData.h"
#include "game/enemies/Enemy.h"
#include "game/hero/Hero.h"
#include "support/GameFixture.h"
#include "support/TraceLines.h"

namespace {

using nlohmann::json;
using testsupport::TraceOf;

constexpr float kW = 1280, kH = 720;
constexpr float kRadToDeg = 57.29577951308232f;

// The weapon angles (pitch, yaw) whose sight line passes through `point`. The sight runs
// parallel to the weapon's forward axis from a point just above its pivot, so a few rounds of
// correction settle it.
engine::Vec3 AnglesOnto(const Brakvale::HeroView& view, engine::Vec3 point) {
    const engine::Transform& weapon = view.curWeapon->transform();
    engine::Vec3 offset = weapon.InverseTransformPoint(view.aimCross->position());
    offset.z = 0;  // along the sight line itself it does not matter
    float pitch = 0, yaw = 0;
    for (int i = 0; i < 4; ++i) {
        engine::Quat r = engine::Quat::Euler({pitch, yaw, 0});
        engine::Vec3 d = point - (weapon.position() + r * offset);
        float len = d.Length();
        pitch = std::asin(-d.y / len) * kRadToDeg;
        yaw = std::atan2(d.x, d.z) * kRadToDeg;
    }
    return {pitch, yaw, 0};
}

class TownShotTest : public testsupport::GameTest {};

TEST_F(TownShotTest, AScriptedDragOntoAPlacedEnemyShootsItsHeadOffAndTheTraceShowsIt) {
    testsupport::TempDir dir;
    app::TraceFile trace;
    std::string err;
    ASSERT_TRUE(trace.Open(dir.File("trace.jsonl"), err)) << err;
    engine::Input::SetScreenSize(static_cast<int>(kW), static_cast<int>(kH));
    Boot();
    Frames(1);  // start-up: the town, the hero, the townspeople, the pools
    auto& data = Brakvale::GameData::Instance();
    ASSERT_NE(data.CurHero(), nullptr);
    Brakvale::HeroView& hero = *data.CurHero()->View();

    // An enemy standing in the street, off the sight line the hero starts with.
    auto enemy = Brakvale::Enemy::Create(Brakvale::EnemyType::normal);
    Brakvale::EnemyView& view = *enemy->View();
    view.transform().SetPosition({-10, 0, -8});
    view.transform().SetEulerAngles({0, 270, 0});
    Brakvale::EnemyPartTarget* head = nullptr;
    for (auto* part : view.gameObject().GetComponentsInChildren<Brakvale::EnemyPartTarget>())
        if (part->partType == Brakvale::EnemyPartType::head) head = part;
    ASSERT_NE(head, nullptr);
    std::optional<int> id = Brakvale::ActorIds::EnemyId(&view);

    // The drag that turns the weapon from where it is onto the head, in screen pixels.
    engine::Vec3 from = hero.curWeapon->transform().eulerAngles();
    engine::Vec3 to = AnglesOnto(hero, head->transform().position());
    float pitchFrom = from.x > 180 ? from.x - 360 : from.x;
    float dx = (to.y - from.y) / Brakvale::Hero::kYawPerScreenWidth * kW;
    float dy = -(to.x - pitchFrom) / Brakvale::Hero::kPitchPerScreenHeight * kH;
    ASSERT_GT(std::abs(to.y - from.y), 5.0f) << "the enemy must not start under the sight";

    std::ostringstream script;
    script << "0.50 down 640 360\n"
           << "0.60 move " << 640 + dx / 2 << " " << 360 + dy / 2 << "\n"
           << "0.70 move " << 640 + dx << " " << 360 + dy << "\n"
           << "3.00 up\n";
    app::ScriptError scriptError;
    auto events = app::ParseInputScript(script.str(), scriptError);
    ASSERT_TRUE(events) << scriptError.reason;
    engine::Input::SetSource(std::make_shared<app::ScriptInputSource>(std::move(*events)));
    RunFor(3.5 - engine::Time::Now());
    trace.Close();

    auto lines = testsupport::ReadTraceLines(dir.File("trace.jsonl"));
    // Once the head is off the sight finds nothing more to shoot at.
    auto shots = TraceOf(lines, "shot");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]["target"], "enemyPart");
    EXPECT_EQ(shots[0]["part"], "head");
    EXPECT_GT(shots[0]["t"].get<double>(), 0.5 + 1.0) << "after more than a second held";

    auto hits = TraceOf(lines, "event", "EnemyEventBus.HitEnemyPart");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["args"]["part"], "head");
    EXPECT_GT(hits[0]["t"].get<double>(), shots[0]["t"].get<double>()) << "the bullet flies";
    ASSERT_TRUE(id.has_value()) << "the enemy has a trace id";
    EXPECT_EQ(shots[0]["enemy"], *id);
    EXPECT_EQ(hits[0]["args"]["enemy"], *id);

    // A second EnemyKilled in the same frame is the enemy's own dynamite blowing on its body
    // (it carries one half of the time): a repeated death.
    auto deaths = TraceOf(lines, "event", "EnemyEventBus.EnemyKilled");
    ASSERT_FALSE(deaths.empty());
    EXPECT_LE(deaths.size(), 2u);
    EXPECT_EQ(deaths.back()["frame"], deaths.front()["frame"]);
    EXPECT_GE(deaths[0]["t"].get<double>(), hits[0]["t"].get<double>());
    EXPECT_TRUE(enemy->dead);
}

}  // namespace
