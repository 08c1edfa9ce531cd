#pragma once
// The command line of `brakvale`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// A run never asks for more frames than this: --dt 1e-12 --max-seconds 1 would never end.
inline constexpr double kMaxFrames = 1e8;
inline constexpr double kDefaultMaxSeconds = 600;  // headless runs

struct Options {
    bool headless = false;
    bool checkData = false;
    std::string dataDir;  // empty: the installed or source data folder
    std::string userDir;  // empty: $XDG_DATA_HOME/brakvale or ~/.local/share/brakvale
    std::optional<std::uint64_t> seed;
    double dt = 1.0 / 60.0;
    std::optional<double> maxSeconds;  // headless default 600
    std::string inputFile;
    std::string logFile;
    std::string reportFile;
    std::string traceFile;
    // The autoplay player drives the pointer (app/Autoplay.h).
    bool autoplay = false;
    // Level to start at (0-2), stored as the skip button would leave it.
    std::optional<int> level;
    // End the run once this many level attempts have their result (see app/AttemptLog.h).
    std::optional<int> stopAfterLevels;
    int screenWidth = 1280, screenHeight = 720;
    // Scene to play, a file name under data/scenes without ".json": letters, digits, '_', '-'.
    std::string scene = "game";
    bool fullscreen = false;
    bool render = false;  // headless runs: draw offscreen too (screenshots, the photo scene)
    bool mute = false;
    std::vector<double> screenshotAt;  // game times, ascending
};

struct ParseResult {
    std::optional<Options> options;  // empty: exit with `exitCode`
    int exitCode = 0;
    std::string output;  // help text or the one-line error
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

}  // namespace app
