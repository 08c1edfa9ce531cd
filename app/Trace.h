#pragma once
// The run trace (--trace FILE): one JSON object per line, in the order things happen. Every
// record has "t" (game seconds since the program started, the clock of input scripts),
// "frame" (frames since the start) and "type":
//   {"type": "event", "name": "EnemyEventBus.HitEnemyPart",
//    "args": {"enemy": 12, "part": "head", "point": [x, y, z]}}   every bus event raise except
//                                       the per-frame ones; "args" only when it has arguments
//   {"type": "log", "text": "WIN"}       every debug log line; "level" is added for
//                                       "warning" and "error" lines
//   {"type": "spawn", "enemy": 12, "enemyType": "fire", "point": 2}   an enemy put into play;
//                                       "point" when the sequencer chose the spawn point
//   {"type": "shot", "target": "enemyPart", "enemy": 12, "part": "head"}   a shot fired;
//                                       "enemy" and "part" where the target has them
//   {"type": "attack", "enemy": 3, "enemyType": "withClub", "neutral": 5, "kind": "strike",
//    "point": [x, y, z]}                 an enemy seizing a townsperson ("grab", "strike",
//                                       "eat"), where the townsperson stood
//   {"type": "handlers", "counts": {"MainEvents.GameStarted": 12, ...}}   at every
//                                       GameStarted, after its event record: the handler
//                                       count of every event (nothing may leak across restarts)
// An actor that is gone or unknown reads as null. Lines are buffered and written when the
// buffer fills, at Close, and on a crash (fatal signal or uncaught exception) where possible.

#include <string>
#include <string_view>

#include "engine/log/Log.h"
#include "game/core/PlayObserver.h"

namespace app {

class TraceFile final : public Brakvale::PlayObserver {
  public:
    TraceFile() = default;
    ~TraceFile() override;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Creates or truncates `path` and starts listening. False with `error` when it cannot.
    bool Open(const std::string& path, std::string& error);
    // Stops listening, writes what is buffered and closes the file. Safe to call twice.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    void EventRaised(std::string_view name, std::span<const Brakvale::TraceArg> args) override;
    void EnemySpawned(const Brakvale::SpawnRecord& spawn) override;
    void ShotFired(const Brakvale::ShotRecord& shot) override;
    void NeutralAttacked(const Brakvale::AttackRecord& attack) override;
    void LogLine(engine::LogLevel level, std::string_view text);

    // Writes the buffer out now. Also what the crash handlers call.
    void Flush();

  private:
    void Append(const std::string& line);
    void AppendHandlerCounts();

    int fd_ = -1;
    int logSink_ = 0;
    Brakvale::PlayObserver* previous_ = nullptr;
    std::string buffer_;
    // Set while the buffer is being changed, so a crash handler never writes a torn line.
    volatile bool appending_ = false;
};

}  // namespace app
