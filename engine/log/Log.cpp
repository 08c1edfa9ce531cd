/*
 * Sends each message to stderr, an optional file, the live captures and the registered sinks, all
 * held in one shared state. File errors are noted by the logger's handler during a write and dealt
 * with at the end of the same call. The state and the single-threaded spdlog sinks take no locks,
 * so logging calls must not overlap between threads.
 */
#include "engine/log/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace engine {
namespace {

struct LogState {
    std::shared_ptr<spdlog::logger> err;
    std::shared_ptr<spdlog::logger> file;
    std::string filePath;
    std::string fileFailure;  // set by the file logger's error handler
    bool stderrOn = true;
    // Not owned: a capture adds itself when constructed and removes itself when destroyed.
    std::vector<LogCapture*> captures;
    std::vector<std::pair<int, Log::Sink>> sinks;
    // Ids only grow, so a removed sink's id is not handed to a later one.
    int nextSinkId = 1;
    int errors = 0;

    LogState() {
        auto sink = std::make_shared<spdlog::sinks::stderr_sink_st>();
        err = std::make_shared<spdlog::logger>("brakvale", sink);
        err->set_pattern("[%l] %v");
        err->set_level(spdlog::level::info);
    }
};

LogState& State() {
    static LogState s;
    return s;
}

spdlog::level::level_enum ToSpd(LogLevel l) {
    switch (l) {
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
        default:
            return spdlog::level::info;
    }
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    auto& s = State();
    // Counted before any output, so errors count even with stderr off and no file open.
    if (level == LogLevel::Error) ++s.errors;
    if (s.stderrOn) s.err->log(ToSpd(level), message);
    if (s.file) {
        s.file->log(ToSpd(level), message);
        // Pushes the line out of the buffer now, so a full disk shows up in fileFailure before the
        // check below.
        s.file->flush();
    }
    // Captures keep the bare message, without the level prefix that stderr and the file get.
    for (auto* c : s.captures) c->lines_.emplace_back(message);
    for (auto& [id, sink] : s.sinks) sink(level, message);
    if (s.file && !s.fileFailure.empty()) {
        // A full disk: one line of ours instead of the library's complaint at every line.
        std::string why = s.fileFailure;
        // The file must go before the warning, which calls Write again; with no file, that inner
        // call cannot come back here.
        s.file.reset();
        s.fileFailure.clear();
        Warning("log: cannot write " + s.filePath + " (" + why + "); the log file stays as it is");
    }
}

void Log::Info(std::string_view m) {
    Write(LogLevel::Info, m);
}
void Log::Warning(std::string_view m) {
    Write(LogLevel::Warning, m);
}
void Log::Error(std::string_view m) {
    Write(LogLevel::Error, m);
}

// The first open serves to get a plain errno reason, and O_NONBLOCK makes a FIFO without a reader
// fail instead of hanging.
bool Log::OpenFile(const std::string& path, std::string* why) {
    // The log never makes folders of its own: a mistyped path is reported, not created.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    try {
        // The true argument empties an existing file, so each successful open starts a fresh log.
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path, true);
        auto logger = std::make_shared<spdlog::logger>("brakvale-file", sink);
        logger->set_pattern("[%l] %v");
        logger->set_error_handler([](const std::string&) {
            State().fileFailure = errno ? std::strerror(errno) : "write failed";
        });
        // Installed only once fully set up, so a failed open leaves the earlier logger in use.
        State().file = logger;
        State().filePath = path;
        State().fileFailure.clear();
        return true;
    } catch (const spdlog::spdlog_ex& e) {
        if (why) *why = e.what();
        return false;
    }
}

void Log::CloseFile() {
    State().file.reset();
}
void Log::SetStderr(bool on) {
    State().stderrOn = on;
}
int Log::ErrorCount() {
    return State().errors;
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    int id = s.nextSinkId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}
void Log::RemoveSink(int id) {
    std::erase_if(State().sinks, [id](const auto& e) { return e.first == id; });
}

LogCapture::LogCapture() {
    State().captures.push_back(this);
}
LogCapture::~LogCapture() {
    std::erase(State().captures, this);
}

bool LogCapture::Contains(std::string_view line) const {
    return Count(line) > 0;
}
// Compares whole messages, not parts: "saved" does not match "capture: saved a.png".
int LogCapture::Count(std::string_view line) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace engine
