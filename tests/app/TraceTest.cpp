// The --trace file, as designers and tests read it.

#include "app/Trace.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "engine/log/Log.h"
#include "game/core/ActorIds.h"
#include "game/core/EventSystem.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyView.h"
#include "support/EngineFixture.h"
#include "support/RunBrakvale.h"
#include "support/TempDir.h"
#include "support/TraceLines.h"

namespace {

using nlohmann::json;
using testsupport::ReadTraceLines;
using testsupport::TraceOf;

using testsupport::RunBrakvale;

// Runs the whole program for one second of play and reads its trace back. The exit status is
// asserted first, with the program's error output as the message, because the file means little
// after a failed run.
TEST(TraceRun, AStartOfPlayReadsAsEventsAndLogLinesOnOneClock) {
    testsupport::TempDir dir;
    ASSERT_EQ(RunBrakvale("--max-seconds 1 --trace " + dir.File("trace.jsonl"), dir), 0)
        << dir.Read("err.txt");
    auto lines = ReadTraceLines(dir.File("trace.jsonl"));
    ASSERT_FALSE(lines.empty());

    // Time and frame may repeat from line to line, since one frame can write several, but neither
    // may go back.
    double lastT = 0;
    std::uint64_t lastFrame = 0;
    for (const auto& j : lines) {
        ASSERT_TRUE(j.contains("t") && j.contains("frame") && j.contains("type")) << j;
        EXPECT_GE(j["t"].get<double>(), lastT) << j;
        EXPECT_GE(j["frame"].get<std::uint64_t>(), lastFrame) << j;
        lastT = j["t"];
        lastFrame = j["frame"];
        // These three events must stay out of the trace, while other events are expected in it.
        if (j["type"] == "event") {
            std::string name = j["name"];
            EXPECT_NE(name, "MainEventBus.OnUpdate");
            EXPECT_NE(name, "MainEventBus.OnLateUpdate");
            EXPECT_NE(name, "MainEventBus.OnFixedUpdate");
        }
    }
    auto events = TraceOf(lines, "event");
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0]["name"], "MainEventBus.GameInitialized");
    // An event without arguments has no args key at all, rather than an empty one.
    EXPECT_FALSE(events[0].contains("args"));
    EXPECT_EQ(events[1]["name"], "MainEventBus.GameStarted");
    EXPECT_EQ(events[2]["name"], "AnalyticsEventBus.LevelStarted");
    EXPECT_EQ(events[2]["args"], json({{"level", 0}}));
    auto start = TraceOf(lines, "log", "CURRENT LEVEL INDEX = 0");
    ASSERT_EQ(start.size(), 1u);
    // The log line and the first event must carry the same frame, which ties both kinds of record
    // to one clock.
    EXPECT_EQ(start[0]["frame"], events[0]["frame"]);
    EXPECT_LE(lastT, 1.0 + 1e-9);
}

// The folder in the path does not exist, so opening the trace fails. The run must end with status
// 3 and its error output must name the path.
TEST(TraceRun, AnUnwritableTraceIsABadFileWithStatus3) {
    testsupport::TempDir dir;
    EXPECT_EQ(RunBrakvale("--max-seconds 1 --trace " + dir.File("no/such/folder/t.jsonl"), dir), 3);
    std::string err = dir.Read("err.txt");
    EXPECT_NE(err.find("no/such/folder/t.jsonl"), std::string::npos) << err;
}

// Each start of play writes a line of handler counts per event. The first start and two restarts
// give three such lines, and comparing them shows whether a reload leaves subscribers behind.
TEST(TraceRun, RestartsFindTheHandlerCountsTheyLeft) {
    testsupport::TempDir dir;
    // Key A restarts the attempt: each reload must leave no handler behind.
    dir.Write("restart.txt", "0.5 key A\n1.0 key A\n");
    ASSERT_EQ(RunBrakvale("--max-seconds 1.5 --input " + dir.File("restart.txt") + " --trace " +
                              dir.File("trace.jsonl"),
                          dir),
              0)
        << dir.Read("err.txt");
    auto lines = ReadTraceLines(dir.File("trace.jsonl"));
    std::vector<json> counts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i]["type"] != "handlers") continue;
        // A handlers line must come directly after a GameStarted event, so it can't be the first
        // line; this check also guards the i - 1 below.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(lines[i - 1]["name"], "MainEventBus.GameStarted") << lines[i - 1];
        counts.push_back(lines[i]["counts"]);
    }
    ASSERT_EQ(counts.size(), 3u);
    std::size_t events = 0;
    // The event list comes from this test's own process and serves only for the names. A failed
    // ASSERT inside the lambda leaves just that call, and the loop over events goes on.
    Brakvale::EventSystem::Instance().ForEachEvent([&](const std::string& name, std::size_t) {
        ++events;
        ASSERT_TRUE(counts[0].contains(name)) << name;
        // The first start-up may hold one-time subscribers of the process; never fewer.
        EXPECT_LE(counts[1][name].get<int>(), counts[0][name].get<int>()) << name;
    });
    EXPECT_EQ(counts[0].size(), events);
    // A handler left behind by each reload would make the third count larger than the second, so
    // the two restarts must agree exactly.
    EXPECT_EQ(counts[1], counts[2]);
    // The keys of the counts say MainEvents where the event lines say MainEventBus. Without this
    // check, counts that were all zero would pass.
    EXPECT_GT(counts[1]["MainEvents.GameStarted"].get<int>(), 0);
}

class TraceFileTest : public testsupport::EngineTest {};

// Writes each kind of record in-process and compares it as a whole JSON object, so an extra key
// fails as surely as a missing one. The trace lives in an inner block: its end detaches it before
// the file is read.
TEST_F(TraceFileTest, RecordsNameTheirActorsAndLeaveOutWhatDoesNotApply) {
    testsupport::TempDir dir;
    auto* view = Spawn("Enemy")->AddComponent<Brakvale::EnemyView>();
    auto* part = Spawn("Head")->AddComponent<Brakvale::EnemyPartTarget>();
    // Resetting first makes the enemy added next number 0, which the expected lines rely on.
    Brakvale::ActorIds::Reset();
    Brakvale::ActorIds::AddEnemy(view);
    {
        app::TraceFile trace;
        std::string err;
        ASSERT_TRUE(trace.Open(dir.File("t.jsonl"), err)) << err;
        // These frames must write nothing themselves; they move the clock so that the records
        // below are stamped with frame 2 and two time steps.
        Frames(2);
        Brakvale::PlayReports::EnemySpawned(view, Brakvale::EnemyType::withClub);
        Brakvale::PlayReports::EnemySpawned(nullptr, Brakvale::EnemyType::boss, 3);
        Brakvale::PlayReports::ShotFired(Brakvale::FireTargetType::enemyPart, view, part);
        Brakvale::PlayReports::ShotFired(Brakvale::FireTargetType::dynamite, view, nullptr);
        Brakvale::PlayReports::ShotFired(Brakvale::FireTargetType::gasBalloon, nullptr, nullptr);
        Brakvale::EventSystem::Instance().EnemyEvents().HitEnemyPart.Raise(
            engine::HandleTo(view), engine::HandleTo(part), engine::Vec3{0.1f, 2, -30.25f});
        engine::Log::Warning("stored LevelIndex 7 names no level; playing level 0");
        engine::Log::Info("WIN");
    }
    // Gone with the trace: nothing more is written, nothing dangles.
    engine::Log::Info("after");
    Brakvale::EventSystem::Instance().MainEvents().Win.Raise();

    auto lines = ReadTraceLines(dir.File("t.jsonl"));
    // Eight calls inside the block give eight lines in call order. The log line and the Win event
    // raised after it must add none.
    ASSERT_EQ(lines.size(), 8u);
    for (auto& j : lines) {
        EXPECT_EQ(j["frame"], 2) << j;
        EXPECT_NEAR(j["t"].get<double>(), 2 * testsupport::kDt, 1e-9) << j;
        // Time and frame are checked above and then removed, leaving only the fields particular to
        // each record.
        j.erase("t");
        j.erase("frame");
    }
    EXPECT_EQ(lines[0], json({{"type", "spawn"}, {"enemy", 0}, {"enemyType", "withClub"}}));
    // A spawn without an enemy keeps the key with null, whereas a shot without one drops the key.
    // The point appears only when it was passed, as with the 3 here.
    EXPECT_EQ(lines[1],
              json({{"type", "spawn"}, {"enemy", nullptr}, {"enemyType", "boss"}, {"point", 3}}));
    EXPECT_EQ(lines[2],
              json({{"type", "shot"}, {"target", "enemyPart"}, {"enemy", 0}, {"part", "head"}}));
    EXPECT_EQ(lines[3], json({{"type", "shot"}, {"target", "dynamite"}, {"enemy", 0}}));
    EXPECT_EQ(lines[4], json({{"type", "shot"}, {"target", "gasBalloon"}}));
    // The point was given as floats, and 0.1f widened to double is not 0.1. The match therefore
    // needs the trace to write the short decimal form of the float.
    EXPECT_EQ(lines[5],
              json({{"type", "event"},
                    {"name", "EnemyEventBus.HitEnemyPart"},
                    {"args", {{"enemy", 0}, {"part", "head"}, {"point", {0.1, 2.0, -30.25}}}}}));
    // Only the warning carries a level; an info line has none.
    EXPECT_EQ(lines[6], json({{"type", "log"},
                              {"text", "stored LevelIndex 7 names no level; playing level 0"},
                              {"level", "warning"}}));
    EXPECT_EQ(lines[7], json({{"type", "log"}, {"text", "WIN"}}));
}

TEST_F(TraceFileTest, AnAttackNamesItsEnemyTownspersonKindAndPlace) {
    testsupport::TempDir dir;
    {
        app::TraceFile trace;
        std::string err;
        ASSERT_TRUE(trace.Open(dir.File("t.jsonl"), err)) << err;
        Brakvale::AttackRecord grab;
        grab.enemy = 4;
        grab.enemyType = Brakvale::EnemyType::fire;
        grab.neutral = 6;
        grab.kind = Brakvale::AttackKind::strike;
        grab.point = {12.5f, 0.1f, -3.25f};
        trace.NeutralAttacked(grab);
        // The enemy and neutral numbers are left unset here and must be written as null, with the
        // keys kept. The untouched point comes out as zeros.
        Brakvale::AttackRecord unknown;
        unknown.kind = Brakvale::AttackKind::eat;
        unknown.enemyType = Brakvale::EnemyType::boss;
        trace.NeutralAttacked(unknown);
    }
    auto lines = ReadTraceLines(dir.File("t.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    for (auto& j : lines) {
        j.erase("t");
        j.erase("frame");
    }
    EXPECT_EQ(lines[0], json({{"type", "attack"},
                              {"enemy", 4},
                              {"enemyType", "fire"},
                              {"neutral", 6},
                              {"kind", "strike"},
                              {"point", {12.5, 0.1, -3.25}}}));
    EXPECT_EQ(lines[1], json({{"type", "attack"},
                              {"enemy", nullptr},
                              {"enemyType", "boss"},
                              {"neutral", nullptr},
                              {"kind", "eat"},
                              {"point", {0.0, 0.0, 0.0}}}));
}

// The death test runs its block in a child process. The abort there runs no destructors, so the
// log line must already have reached the file when it was written. If the trace can't be opened
// the child exits with 0, which EXPECT_DEATH counts as a failure.
TEST_F(TraceFileTest, ACrashStillLeavesWhatHappenedBeforeIt) {
    testsupport::TempDir dir;
    std::string path = dir.File("crash.jsonl");
    EXPECT_DEATH(
        {
            app::TraceFile trace;
            std::string err;
            if (!trace.Open(path, err)) std::exit(0);
            engine::Log::Info("last words");
            std::abort();
        },
        "");
    auto lines = TraceOf(ReadTraceLines(path), "log", "last words");
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
