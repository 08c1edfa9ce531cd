#pragma once
// The debug log: developer-facing lines to standard error and, when opened, a file.
// Tests capture lines through a LogCapture.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
  public:
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Also write every line to `path` (truncated). Returns false, with the reason in `why`,
    // when it cannot be opened. When a write fails later (a full disk), one warning says so and
    // the file is left alone from then on.
    static bool OpenFile(const std::string& path, std::string* why = nullptr);
    static void CloseFile();
    // Standard error output is on by default; tests and quiet runs may turn it off.
    static void SetStderr(bool on);
    // Error lines logged since the process began (the run report's `errors`).
    static int ErrorCount();

    // Extra destinations (a run trace, a test): each gets every line, in order, after the
    // other outputs. Returns an id for RemoveSink. A sink must not log.
    using Sink = std::function<void(LogLevel level, std::string_view message)>;
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

// Collects every line logged while it lives (messages only, without decoration).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(std::string_view line) const;
    int Count(std::string_view line) const;
    void Clear() { lines_.clear(); }

  private:
    friend class Log;
    std::vector<std::string> lines_;
};

}  // namespace engine
