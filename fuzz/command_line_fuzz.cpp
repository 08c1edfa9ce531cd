// The command line: arguments are the input split at NUL bytes. Either options within their
// documented ranges, help, or one short line with status 2.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Options.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzcheck::Expect;
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            // Pushed even when empty, so two NULs in a row make an empty argument: a, NUL, NUL, b
            // gives three arguments.
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    // The last argument needs no NUL after it, and a closing NUL adds no empty one.
    if (!arg.empty()) args.push_back(arg);

    app::ParseResult r = app::ParseCommandLine(args);
    if (!r.options) {
        if (r.exitCode == 0) {
            Expect(!r.output.empty(), "empty help");
            return 0;
        }
        Expect(r.exitCode == 2, "bad command line with status " + std::to_string(r.exitCode));
        Expect(fuzzcheck::OneLine(r.output), "message is not one line: " + r.output);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        Expect(r.output.rfind("brakvale: ", 0) == 0, "message without the program name");
        Expect(r.output.size() <= 300, "message too long: " + r.output);
        return 0;
    }
    const app::Options& o = *r.options;
    // This must hold before the frame count below divides by dt.
    Expect(std::isfinite(o.dt) && o.dt > 0 && o.dt <= 1, "dt out of range");
    // A window without --max-seconds plays until closed.
    double seconds = o.maxSeconds.value_or(o.headless ? app::kDefaultMaxSeconds : 0);
    Expect(std::isfinite(seconds) && seconds >= 0, "max-seconds out of range");
    // The small relative margin absorbs rounding in the division, so a run of exactly the largest
    // frame count is not reported. Only headless runs have this limit.
    Expect(!o.headless || seconds / o.dt <= app::kMaxFrames * (1 + 1e-12), "too many frames");
    Expect(o.screenWidth > 0 && o.screenHeight > 0 && o.screenWidth <= 16384 &&
               o.screenHeight <= 16384,
           "screen size out of range");
    return 0;
}
