#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>
#include <string>

namespace app {

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    CLI::App cli{"Brakvale: a marksman above a small town holds off the attackers, wave by wave.",
                 "brakvale"};
    cli.add_flag("--headless", o.headless,
                 "Run without a window, on fixed frames, as fast as possible");
    cli.add_flag("--check-data", o.checkData,
                 "Validate the designer data and exit (0 good, 3 bad)");
    cli.add_option("--data", o.dataDir,
                   "Designer data folder (default: the installed or source data)");
    cli.add_option(
        "--user-dir", o.userDir,
        "Folder for the store, analytics and screenshots (default: $XDG_DATA_HOME/brakvale)");
    std::uint64_t seed = 0;
    auto* seedOpt = cli.add_option("--seed", seed, "Seed of the random source");
    cli.add_option("--dt", o.dt, "Fixed frame time in seconds for headless runs (default 1/60)")
        ->check(CLI::PositiveNumber);
    double maxSeconds = 0;
    auto* maxOpt =
        cli.add_option("--max-seconds", maxSeconds,
                       "Stop after this many seconds of game time (headless default 600)")
            ->check(CLI::NonNegativeNumber);
    cli.add_option("--input", o.inputFile, "Timed input script (see README)");
    cli.add_option("--log", o.logFile, "Also write the debug log to this file");
    cli.add_option("--report", o.reportFile, "Write a JSON run summary to this file at exit");
    cli.add_option("--trace", o.traceFile,
                   "Write bus events, log lines, spawns and shots to this file, one JSON object "
                   "per line (see README)");
    cli.add_flag("--autoplay", o.autoplay,
                 "A built-in player aims and shoots through the pointer and clicks the result "
                 "screens");
    int level = 0;
    auto* levelOpt =
        cli.add_option("--level", level, "Start at level N (0, 1 or 2)")->check(CLI::Range(0, 2));
    int stopAfter = 0;
    auto* stopOpt =
        cli.add_option("--stop-after-levels", stopAfter,
                       "End the run 10 game seconds after the N-th level attempt's result, or "
                       "when attempt N + 1 would begin")
            ->check(CLI::PositiveNumber);
    std::string screen;
    cli.add_option("--screen", screen, "Screen size WxH in pixels (default 1280x720)");
    cli.add_option("--scene", o.scene,
                   "Scene to play: game (default) or photo (a stage for screenshots, key D)");

    cli.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
    cli.add_flag("--render", o.render,
                 "Headless runs: render offscreen too (screenshots, the photo scene; needs a "
                 "display such as Xvfb)");
    cli.add_flag("--mute", o.mute, "No sound");
    std::string shotsAt;
    cli.add_option("--screenshot-at", shotsAt,
                   "Write screen<T>.png at these game times, in seconds: T1,T2,...");

    std::vector<std::string> rev(args.rbegin(), args.rend());
    ParseResult r;
    try {
        cli.parse(rev);
    } catch (const CLI::CallForHelp&) {
        r.output = cli.help();
        r.exitCode = 0;
        return r;
    } catch (const CLI::ParseError& e) {
        r.output = std::string("brakvale: ") + e.what() + " (see --help)";
        r.exitCode = 2;
        return r;
    }
    if (seedOpt->count()) o.seed = seed;
    if (maxOpt->count()) o.maxSeconds = maxSeconds;
    if (levelOpt->count()) o.level = level;
    if (stopOpt->count()) o.stopAfterLevels = stopAfter;
    if (o.autoplay && !o.inputFile.empty()) {
        r.output = "brakvale: --autoplay and --input both drive the pointer; use one of them";
        r.exitCode = 2;
        return r;
    }
    if (!screen.empty()) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        std::istringstream in(screen);
        if (!(in >> w >> x >> h) || x != 'x' || (in >> rest) || w <= 0 || h <= 0 || w > 16384 ||
            h > 16384) {
            r.output = "brakvale: --screen: expected WxH such as 1280x720, got \"" + screen + "\"";
            r.exitCode = 2;
            return r;
        }
        o.screenWidth = w;
        o.screenHeight = h;
    }
    if (!shotsAt.empty()) {
        std::istringstream in(shotsAt);
        std::string item;
        while (std::getline(in, item, ',')) {
            std::size_t used = 0;
            double t = -1;
            try {
                t = std::stod(item, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != item.size() || !std::isfinite(t) || t < 0) {
                r.output =
                    "brakvale: --screenshot-at: expected game times in seconds such as "
                    "1.5,4, got \"" +
                    shotsAt + "\"";
                r.exitCode = 2;
                return r;
            }
            o.screenshotAt.push_back(t);
        }
        std::sort(o.screenshotAt.begin(), o.screenshotAt.end());
    }
    if (!std::isfinite(o.dt) || o.dt > 1.0) {
        r.output = "brakvale: --dt: expected a frame time in (0, 1] seconds";
        r.exitCode = 2;
        return r;
    }
    // The name becomes part of a file path: no separators, dots or other surprises.
    if (o.scene.empty() || o.scene.size() > 64 ||
        o.scene.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
            std::string::npos) {
        r.output =
            "brakvale: --scene: expected a scene name of letters, digits, '_' or '-', got \"" +
            o.scene + "\"";
        r.exitCode = 2;
        return r;
    }
    r.options = o;
    return r;
}

}  // namespace app
