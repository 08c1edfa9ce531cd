/*
 * Turns play events, log lines and game records into JSON lines and gathers them in a buffer that
 * is written out in blocks. Open hooks the object in as play observer and log sink, and Close
 * undoes both before the last write. Each record starts from Record, gets its own fields and goes
 * through Append. The first trace opened also installs process-wide crash handlers, which flush
 * the buffer and then pass control to the handlers that were there before.
 */
#include "app/Trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>

#include "engine/time/Time.h"
#include "game/core/EventSystem.h"

namespace app {
namespace {

using Json = nlohmann::ordered_json;
constexpr std::size_t kFlushAt = 64 * 1024;

// Points print as written by a designer, not as float noise.
double Rounded(float v) {
    // Four decimals are kept: the float 0.1 widens to 0.10000000149 and comes out as 0.1, and
    // 1.23456 as 1.2346.
    return std::round(static_cast<double>(v) * 1e4) / 1e4;
}

Json ToJson(const Brakvale::TraceValue& v) {
    struct Visit {
        Json operator()(std::monostate) const { return nullptr; }
        Json operator()(std::int64_t i) const { return i; }
        Json operator()(const std::string& s) const { return s; }
        Json operator()(const Brakvale::Vec3& p) const {
            return Json::array({Rounded(p.x), Rounded(p.y), Rounded(p.z)});
        }
    };
    return std::visit(Visit{}, v);
}

// The JSON type keeps insertion order, so each line opens with these three fields in this order.
Json Record(const char* type) {
    Json j;
    j["t"] = engine::Time::Now();
    j["frame"] = engine::Time::FrameCount();
    j["type"] = type;
    return j;
}

Json OptionalId(const std::optional<int>& id) {
    return id ? Json(*id) : Json(nullptr);
}

// Crash handling: the one open trace is written out on a fatal signal or uncaught exception.
TraceFile* gActive = nullptr;
constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Runs parallel to kFatalSignals: entry i is what handled signal i before.
std::array<struct sigaction, kFatalSignals.size()> gPreviousActions{};
std::terminate_handler gPreviousTerminate = nullptr;

void RestorePreviousHandlers() {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        sigaction(kFatalSignals[i], &gPreviousActions[i], nullptr);
}

void OnFatalSignal(int sig) {
    if (gActive) gActive->Flush();
    // Cleared so that a second crash, while the earlier handlers run, does not flush again.
    gActive = nullptr;
    // Hand the signal on to whoever handled it before (the default action, a sanitizer).
    RestorePreviousHandlers();
    // SIGABRT is blocked while its own handler runs, so this one stays pending and reaches the
    // restored handler on return.
    if (sig == SIGABRT) raise(sig);
    // A fault signal repeats when the faulting instruction runs again on return.
}

void OnTerminate() {
    if (gActive) gActive->Flush();
    // The abort below raises SIGABRT, which may come back to OnFatalSignal; with no active trace
    // it only passes the signal on.
    gActive = nullptr;
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

void InstallCrashHandlers(TraceFile* trace) {
    gActive = trace;
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        sigaction(kFatalSignals[i], &sa, &gPreviousActions[i]);
    gPreviousTerminate = std::set_terminate(OnTerminate);
}

void RemoveCrashHandlers() {
    RestorePreviousHandlers();
    std::set_terminate(gPreviousTerminate);
    gPreviousTerminate = nullptr;
    gActive = nullptr;
}

const char* LevelName(engine::LogLevel l) {
    switch (l) {
        case engine::LogLevel::Warning:
            return "warning";
        case engine::LogLevel::Error:
            return "error";
        default:
            return nullptr;
    }
}

}  // namespace

TraceFile::~TraceFile() {
    Close();
}

bool TraceFile::Open(const std::string& path, std::string& error) {
    Close();
    // No folders are made: a mistyped path is reported, not created.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = "cannot open trace file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The observer that was set before is kept, so that Close can put it back.
    previous_ = Brakvale::PlayObserver::Set(this);
    logSink_ = engine::Log::AddSink(
        [this](engine::LogLevel level, std::string_view text) { LogLine(level, text); });
    // With a second trace open at the same time, the first keeps the crash handlers.
    if (!gActive) InstallCrashHandlers(this);
    return true;
}

// The sources are unhooked before the flush, so no line can arrive after the last write. The
// descriptor doubles as the open mark, which makes a repeated call return at once.
void TraceFile::Close() {
    if (fd_ < 0) return;
    if (gActive == this) RemoveCrashHandlers();
    engine::Log::RemoveSink(logSink_);
    // Put back only while this trace is still the current observer; one installed later stays in
    // place.
    if (Brakvale::PlayObserver::Current() == this) Brakvale::PlayObserver::Set(previous_);
    previous_ = nullptr;
    Flush();
    ::close(fd_);
    fd_ = -1;
}

void TraceFile::Flush() {
    // A crash in the middle of Append finds `appending_` set, and the buffer is left alone because
    // its string may be half changed.
    if (fd_ < 0 || appending_) return;
    // Only write(2): this also runs inside a signal handler.
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            // An interrupted write is tried again. Any other error ends the loop, and the clear
            // below drops the rest, so a full disk does not make the buffer grow.
            if (errno == EINTR) continue;
            break;
        }
        // A write may take only part: if 4096 of 65536 bytes go out, the next turn sends the
        // remaining 61440.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void TraceFile::Append(const std::string& line) {
    appending_ = true;
    buffer_ += line;
    buffer_ += '\n';
    // Lowered before the size test, because Flush does nothing while it is set.
    appending_ = false;
    if (buffer_.size() >= kFlushAt) Flush();
}

void TraceFile::EventRaised(std::string_view name, std::span<const Brakvale::TraceArg> args) {
    Json j = Record("event");
    j["name"] = name;
    if (!args.empty()) {
        Json a = Json::object();
        for (const auto& arg : args) a[arg.key] = ToJson(arg.value);
        j["args"] = std::move(a);
    }
    Append(j.dump());
    // The counts follow the event's own record, so they show the handlers as they stand when the
    // game starts.
    if (name == "MainEventBus.GameStarted") AppendHandlerCounts();
}

void TraceFile::AppendHandlerCounts() {
    Json j = Record("handlers");
    Json counts = Json::object();
    Brakvale::EventSystem::Instance().ForEachEvent(
        [&](const std::string& event, std::size_t n) { counts[event] = n; });
    j["counts"] = std::move(counts);
    Append(j.dump());
}

void TraceFile::EnemySpawned(const Brakvale::SpawnRecord& spawn) {
    Json j = Record("spawn");
    j["enemy"] = OptionalId(spawn.enemy);
    j["enemyType"] = Brakvale::EnemyTypeName(spawn.enemyType);
    if (spawn.point) j["point"] = *spawn.point;
    Append(j.dump());
}

void TraceFile::ShotFired(const Brakvale::ShotRecord& shot) {
    Json j = Record("shot");
    j["target"] = Brakvale::FireTargetTypeName(shot.target);
    // A balloon has no enemy, so the key is left out; for other targets a null means the enemy is
    // not known.
    if (shot.target != Brakvale::FireTargetType::gasBalloon) j["enemy"] = OptionalId(shot.enemy);
    if (shot.part) j["part"] = Brakvale::EnemyPartTypeName(*shot.part);
    Append(j.dump());
}

void TraceFile::NeutralAttacked(const Brakvale::AttackRecord& attack) {
    Json j = Record("attack");
    j["enemy"] = OptionalId(attack.enemy);
    j["enemyType"] = Brakvale::EnemyTypeName(attack.enemyType);
    j["neutral"] = OptionalId(attack.neutral);
    j["kind"] = Brakvale::AttackKindName(attack.kind);
    j["point"] = ToJson(attack.point);
    Append(j.dump());
}

void TraceFile::LogLine(engine::LogLevel level, std::string_view text) {
    Json j = Record("log");
    j["text"] = text;
    // LevelName returns null for the other levels, and such lines carry no "level".
    if (const char* l = LevelName(level)) j["level"] = l;
    // Log lines come from anywhere (designer data, file names): never let one break the trace.
    Append(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace app
