/*
 * Turns the argument list into an Options value, or into the text and exit code to stop with.
 * CLI11 matches flags to variables, while numbers arrive as text and are then checked one flag at
 * a time, so the first bad value ends the work with one line. The order of the checks matters:
 * --dt is settled before --max-seconds, whose limit in a headless run depends on the frame time.
 * Options are handed back only after the last check has passed.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>
#include <string>

#include "app/OptionValues.h"

namespace app {
namespace {

// More attempts than any run could reach in its frames; keeps the number within an int.
constexpr std::int64_t kMaxLevelAttempts = 1000000;
// A windowed run plays in real time; a year of it is as good as for ever.
constexpr double kMaxWindowSeconds = 365.0 * 24 * 3600;

}  // namespace

// `args` holds what follows the program name. For example {"--headless", "--level", "2"} gives
// `headless` true, `level` 2 and the default `dt` of 1/60.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    CLI::App cli{"Brakvale: a marksman above a small town holds off the attackers, wave by wave.",
                 "brakvale"};
    // CLI11 keeps references to the bound variables and writes to them during parse, so `o` and
    // the text strings declared below must live until then. A flag that is not typed leaves the
    // default from Options.h in place.
    cli.add_flag("--headless", o.headless,
                 "Run without a window, on fixed frames, as fast as possible");
    cli.add_flag("--check-data", o.checkData,
                 "Validate the designer data and exit (0 good, 3 bad)");
    cli.add_option("--data", o.dataDir,
                   "Designer data folder (default: the installed or source data)");
    cli.add_option(
        "--user-dir", o.userDir,
        "Folder for the store, analytics and screenshots (default: $XDG_DATA_HOME/brakvale)");
    // Numbers are read as text and checked here, for one style of message.
    std::string seed, dt, maxSeconds;
    cli.add_option("--seed", seed, "Seed of the random source (an unsigned 64-bit integer)");
    cli.add_option("--dt", dt,
                   "Fixed frame time in seconds for headless runs, in (0, 1] (default 1/60)");
    cli.add_option("--max-seconds", maxSeconds,
                   "Stop after this many seconds of game time (headless default 600)");
    cli.add_option("--input", o.inputFile, "Timed input script (see README)");
    cli.add_option("--log", o.logFile, "Also write the debug log to this file");
    cli.add_option("--report", o.reportFile, "Write a JSON run summary to this file at exit");
    cli.add_option("--trace", o.traceFile,
                   "Write bus events, log lines, spawns and shots to this file, one JSON object "
                   "per line (see README)");
    cli.add_flag("--autoplay", o.autoplay,
                 "A built-in player aims and shoots through the pointer and clicks the result "
                 "screens");
    std::string level, stopAfter;
    cli.add_option("--level", level, "Start at level N (0, 1 or 2)");
    cli.add_option("--stop-after-levels", stopAfter,
                   "End the run 10 game seconds after the N-th level attempt's result, or "
                   "when attempt N + 1 would begin (N at least 1)");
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

    // This overload of parse takes its arguments last first, because it pops them off the back. In
    // typed order, `--level 2` would reach it as a value followed by its flag.
    std::vector<std::string> rev(args.rbegin(), args.rend());
    ParseResult r;
    try {
        cli.parse(rev);
    } catch (const CLI::CallForHelp&) {
        // Help arrives as an exception too, of a type derived from ParseError, so its handler has
        // to stand first or --help would end with exit code 2.
        r.output = cli.help();
        r.exitCode = 0;
        return r;
    } catch (const CLI::ParseError& e) {
        // The library quotes what was typed: keep it to one short line.
        r.output = "brakvale: " + Shown(e.what(), 200) + " (see --help)";
        r.exitCode = 2;
        return r;
    }
    // Returns a copy of `r` with `options` still empty, which tells the caller to print the line
    // and exit.
    auto fail = [&](const std::string& line) {
        r.output = "brakvale: " + line;
        r.exitCode = 2;
        return r;
    };
    std::string err;
    // The count tells a typed flag from one left out. Testing the text for emptiness would let
    // `--seed ""` pass as if it had not been typed.
    if (cli.count("--seed")) {
        o.seed = ParseUnsigned64("--seed", seed, err);
        if (!o.seed) return fail(err);
    }
    if (cli.count("--dt")) {
        auto v = ParseNumberIn("--dt", dt, "seconds", 0, true, 1, err);
        if (!v) return fail(err);
        o.dt = *v;
    }
    // Headless frames are fixed and run as fast as they can: bound how many a run asks for.
    const double maxSecondsLimit = o.headless ? kMaxFrames * o.dt : kMaxWindowSeconds;
    // At the default frame time a headless run may last 1e8 / 60, about 1.67 million seconds. At
    // --dt 1e-12 the limit is 0.0001, so --max-seconds 1 is refused. Zero itself is within the
    // range.
    if (cli.count("--max-seconds")) {
        o.maxSeconds =
            ParseNumberIn("--max-seconds", maxSeconds, "seconds", 0, false, maxSecondsLimit, err);
        if (!o.maxSeconds)
            return fail(err + (o.headless ? " (at most " + ShortNumber(kMaxFrames) +
                                                " frames at --dt " + ShortNumber(o.dt) + ")"
                                          : std::string()));
    } else if (o.headless && kDefaultMaxSeconds / o.dt > kMaxFrames) {
        // Only a typed --dt leads here, since 600 seconds at 1/60 are 36000 frames. The smallest
        // value that fits is 600 / 1e8 = 6e-6; --dt 1e-6 would need 6e8 frames. A typed
        // --max-seconds skips this branch because its own limit already bounds the frames.
        return fail("--dt: expected at least " + ShortNumber(kDefaultMaxSeconds / kMaxFrames) +
                    " seconds for the default --max-seconds " + ShortNumber(kDefaultMaxSeconds) +
                    " (at most " + ShortNumber(kMaxFrames) + " frames), got " + Shown(dt));
    }
    if (cli.count("--level")) {
        auto v = ParseIntegerIn("--level", level, 0, 2, err);
        if (!v) return fail(err);
        o.level = static_cast<int>(*v);
    }
    if (cli.count("--stop-after-levels")) {
        auto v = ParseIntegerIn("--stop-after-levels", stopAfter, 1, kMaxLevelAttempts, err);
        if (!v) return fail(err);
        // The upper bound of the range check keeps this narrowing to int lossless.
        o.stopAfterLevels = static_cast<int>(*v);
    }
    if (o.autoplay && !o.inputFile.empty())
        return fail("--autoplay and --input both drive the pointer; use one of them");
    if (!screen.empty()) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        std::istringstream in(screen);
        // "1280x720" reads as 1280, 'x', 720, and the read into `rest` must then fail because
        // nothing is left; "1280x720p" leaves a 'p' and is refused. Blanks between the parts are
        // skipped, and a number too big for an int fails the read.
        if (!(in >> w >> x >> h) || x != 'x' || (in >> rest) || w <= 0 || h <= 0 || w > 16384 ||
            h > 16384) {
            return fail("--screen: expected WxH such as 1280x720, got " + Shown(screen));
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
                // An empty item, as in "1,,2", and a number too large for a double both make stod
                // throw; the handler turns either into `used` 0, so one test below covers them.
                t = std::stod(item, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // stod stops quietly at the first character it cannot use, so "4s" gives 4 with `used`
            // 1 of 2 and is refused here. It also accepts "nan" and "inf", hence the finite test.
            if (used == 0 || used != item.size() || !std::isfinite(t) || t < 0) {
                return fail("--screenshot-at: expected game times in seconds such as 1.5,4, got " +
                            Shown(shotsAt));
            }
            o.screenshotAt.push_back(t);
        }
        // ScreenshotSchedule::Due stops at the first time not yet reached. Left as typed, "4,1.5"
        // would hold back the shot at 1.5 until 4.
        std::sort(o.screenshotAt.begin(), o.screenshotAt.end());
    }
    // The name becomes part of a file path: no separators, dots or other surprises.
    if (o.scene.empty() || o.scene.size() > 64 ||
        o.scene.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
            std::string::npos)
        return fail("--scene: expected a scene name of letters, digits, '_' or '-', got " +
                    Shown(o.scene));
    r.options = o;
    return r;
}

}  // namespace app
