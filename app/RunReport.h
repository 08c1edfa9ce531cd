#pragma once
// The JSON summary written by --report at exit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class RunReport {
  public:
    // Starts listening to the game's level starts.
    void Attach();
    void OnLevelStarted(std::int32_t level) { levelStarts_.push_back(level); }

    std::uint64_t frames = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    int restarts = 0;
    // Error lines logged during the run (game code that threw ends only that call).
    int errors = 0;
    std::string exitReason;
    // Rendered runs: wall time per frame, game tick and drawing included.
    std::optional<double> frameMsMedian, frameMsP99;
    // The level attempts as a JSON array (app/AttemptLog.h).
    std::string attempts = "[]";

    const std::vector<std::int32_t>& levelStarts() const { return levelStarts_; }
    std::string ToJson() const;
    // Replaces the file atomically: a full disk leaves the old report, never an empty one.
    // False with `error` set when the file cannot be written.
    bool Write(const std::string& path, std::string& error) const;

  private:
    std::vector<std::int32_t> levelStarts_;
};

}  // namespace app
