// The input script parser: a failure names a line of the text and gives one line of reason;
// a success gives events in time order with finite times and coordinates, and window
// screenshots named inside the user folder.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/InputScript.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzcheck::Expect;
    std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text) lines += c == '\n';

    app::ScriptError err;
    auto events = app::ParseInputScript(text, err);
    if (!events) {
        Expect(err.line >= 1 && err.line <= lines,
               "failure on line " + std::to_string(err.line) + " of " + std::to_string(lines));
        Expect(fuzzcheck::OneLine(err.reason), "reason is not one line: " + err.reason);
        return 0;
    }
    double last = 0;
    int lastLine = 0;
    for (const auto& e : *events) {
        Expect(std::isfinite(e.time) && e.time >= last, "event times out of order or not finite");
        Expect(e.line > lastLine && e.line <= lines, "event lines out of order");
        Expect(std::isfinite(e.x) || e.kind == app::ScriptEvent::Kind::Up, "x not finite");
        Expect(std::isfinite(e.y) || e.kind == app::ScriptEvent::Kind::Up, "y not finite");
        if (e.kind == app::ScriptEvent::Kind::Window) {
            const app::WindowLine& w = e.window;
            // A window screenshot stays a plain file name in the user folder.
            if (w.kind == app::WindowLine::Kind::Shot)
                Expect(w.name.find('/') == std::string::npos && w.name.ends_with(".png") &&
                           w.name[0] != '.',
                       "window shot name leaves the user folder: " + w.name);
            if (w.kind == app::WindowLine::Kind::Wait)
                Expect(w.frames >= 1 && w.frames <= 100000, "window wait out of range");
        }
        last = e.time;
        lastLine = e.line;
    }
    // The source must deliver every event once, whatever the times.
    app::ScriptInputSource source(*events);
    if (!events->empty()) source.Poll(events->back().time);
    Expect(source.Finished(), "events left after their time");
    return 0;
}
