/*
 * Turns a text script of timed input into a list of events, then replays that list to the engine
 * as one input frame per poll. ParseInputScript gives up at the first bad line, so a caller gets
 * either the whole script or an error with its line number. ScriptInputSource walks the list once
 * with a cursor and keeps the pointer's position and held state between polls. Window events stay
 * in its list without effect; WindowLines copies them out for separate use.
 */
#include "app/InputScript.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>

#include "app/OptionValues.h"

namespace app {
namespace {

bool ParseKey(const std::string& s, engine::Key& k) {
    static const std::pair<const char*, engine::Key> keys[] = {{"A", engine::Key::A},
                                                               {"D", engine::Key::D},
                                                               {"Escape", engine::Key::Escape},
                                                               {"Space", engine::Key::Space}};
    for (auto& [name, key] : keys)
        if (s == name) {
            k = key;
            return true;
        }
    return false;
}

// A screenshot's name: a plain file name in the user folder, nothing that leaves it.
bool IsShotName(const std::string& s) {
    // Five characters is the shortest name, one plus ".png". Refusing a leading dot keeps out
    // hidden files and "..", and the loop below refuses slashes, backslashes and colons.
    if (s.size() < 5 || s.size() > 100 || s[0] == '.' || !s.ends_with(".png")) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

bool ParseNumber(const std::string& s, double& out) {
    std::istringstream in(s);
    in >> out;
    // Reaching the end shows that the whole word was used: "12" passes, while "12px" stops at the
    // p and fails. An empty word fails in the extraction, which the "window wait" branch counts
    // on.
    return in && in.eof() && std::isfinite(out);
}

std::string Quoted(const std::string& word) {
    std::string s = "\"";
    s += Shown(word);
    s += '"';
    return s;
}

}  // namespace

std::optional<std::vector<ScriptEvent>> ParseInputScript(const std::string& text,
                                                         ScriptError& error) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    double lastTime = 0;
    auto fail = [&](const std::string& why) {
        error = {lineNo, why};
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        // Editors on some systems start a file with a byte-order mark.
        if (++lineNo == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        // Cut before splitting, so a '#' ends the line even inside a click path, and a line
        // holding only a comment yields no words and is passed over.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        ScriptEvent e;
        e.line = lineNo;
        if (!ParseNumber(w[0], e.time) || e.time < 0)
            return fail("expected a time in seconds, got " + Quoted(w[0]));
        // Equal times pass. Poll relies on this order, because it stops at the first event that is
        // still to come.
        if (e.time < lastTime)
            return fail("time " + Quoted(w[0]) + " comes before the time of an earlier line");
        lastTime = e.time;
        if (w.size() < 2) return fail("missing event after the time");
        const std::string& verb = w[1];
        auto coords = [&]() -> bool {
            double x, y;
            if (w.size() != 4 || !ParseNumber(w[2], x) || !ParseNumber(w[3], y)) return false;
            // Beyond the float range the conversion would silently give infinity.
            constexpr double kMaxFloat = std::numeric_limits<float>::max();
            if (std::fabs(x) > kMaxFloat || std::fabs(y) > kMaxFloat) return false;
            e.x = static_cast<float>(x);
            e.y = static_cast<float>(y);
            return true;
        };
        if (verb == "down" || verb == "move") {
            e.kind = verb == "down" ? ScriptEvent::Kind::Down : ScriptEvent::Kind::Move;
            if (!coords())
                return fail("\"" + verb + "\" needs x and y in pixels (numbers that fit a float)");
        } else if (verb == "up") {
            e.kind = ScriptEvent::Kind::Up;
            if (w.size() != 2 && !coords()) return fail("\"up\" takes no arguments or x and y");
            // NaN marks an up without a position, which Poll takes as staying where the pointer
            // is. It cannot come from the script itself, since ParseNumber accepts finite numbers
            // only.
            if (w.size() == 2) e.x = e.y = NAN;
        } else if (verb == "key") {
            e.kind = ScriptEvent::Kind::Key;
            if (w.size() != 3 || !ParseKey(w[2], e.key))
                return fail("\"key\" needs one of A, D, Escape, Space");
        } else if (verb == "click") {
            e.kind = ScriptEvent::Kind::Click;
            if (w.size() != 3) return fail("\"click\" needs one object path");
            e.path = w[2];
        } else if (verb == "window") {
            e.kind = ScriptEvent::Kind::Window;
            WindowLine& wl = e.window;
            const std::string what = w.size() > 2 ? w[2] : "";
            // Empty unless there are exactly four words, so "window key Escape now" matches no key
            // branch and gets the general usage message, while "window key F2" gets the one about
            // keys.
            const std::string arg = w.size() == 4 ? w[3] : "";
            if (what == "key" && (arg == "Escape" || arg == "F1")) {
                wl.kind = WindowLine::Kind::Key;
                wl.name = arg;
            } else if (what == "click" && (arg == "Resume" || arg == "Quit")) {
                wl.kind = WindowLine::Kind::Click;
                wl.name = arg;
            } else if (what == "shot" && IsShotName(arg)) {
                wl.kind = WindowLine::Kind::Shot;
                wl.name = arg;
            } else if (what == "wait") {
                double n = 0;
                // The range is checked before the cast to int. 2.5 fails the floor comparison, and
                // a missing argument fails to parse, so this branch needs no word count.
                if (!ParseNumber(arg, n) || n < 1 || n > 100000 || n != std::floor(n))
                    return fail("\"window wait\" needs a whole number of frames from 1 to 100000");
                wl.kind = WindowLine::Kind::Wait;
                wl.frames = static_cast<int>(n);
            } else if (w.size() != 4) {
                return fail(
                    "\"window\" needs one of: key Escape, key F1, click Resume, click Quit, "
                    "shot NAME.png, wait FRAMES");
            } else if (what == "key") {
                return fail("\"window key\" needs Escape or F1");
            } else if (what == "click") {
                return fail("\"window click\" needs Resume or Quit (the pause screen's buttons)");
            } else if (what == "shot") {
                return fail(
                    "\"window shot\" needs a file name ending in .png (letters, digits, '.', "
                    "'_', '-'; no folders)");
            } else {
                return fail("unknown window event " + Quoted(what));
            }
        } else {
            return fail("unknown event " + Quoted(verb));
        }
        events.push_back(e);
    }
    return events;
}

std::vector<ScriptEvent> WindowLines(const std::vector<ScriptEvent>& events) {
    std::vector<ScriptEvent> out;
    for (const auto& e : events)
        if (e.kind == ScriptEvent::Kind::Window) out.push_back(e);
    return out;
}

ScriptInputSource::ScriptInputSource(std::vector<ScriptEvent> events)
    : events_(std::move(events)) {}

// Folds the events due by t into one frame. Keys and clicks add up, but the pointer has a single
// position: a down at 640 360 and a move to 700 380 due in the same poll come out as a press at
// 700 380. A down and then an up together set both flags and leave pointerHeld false.
engine::InputFrame ScriptInputSource::Poll(double t) {
    engine::InputFrame f;
    // The small allowance lets an event at 0.5 fire when the clock reads 0.4999999999, rather than
    // a frame later.
    while (next_ < events_.size() && events_[next_].time <= t + 1e-9) {
        const ScriptEvent& e = events_[next_++];
        switch (e.kind) {
            case ScriptEvent::Kind::Down:
                f.pointerDown = true;
                held_ = true;
                x_ = e.x;
                y_ = e.y;
                break;
            case ScriptEvent::Kind::Move:
                x_ = e.x;
                y_ = e.y;
                break;
            case ScriptEvent::Kind::Up:
                // An up with nothing held reports no release, yet its coordinates still move the
                // pointer.
                if (held_) f.pointerUp = true;
                held_ = false;
                if (!std::isnan(e.x)) {
                    x_ = e.x;
                    y_ = e.y;
                }
                break;
            case ScriptEvent::Kind::Key:
                f.keysDown.push_back(e.key);
                break;
            case ScriptEvent::Kind::Click:
                f.clicks.push_back(e.path);
                break;
            case ScriptEvent::Kind::Window:
                break;  // the presenter's
        }
    }
    f.pointerHeld = held_;
    f.x = x_;
    f.y = y_;
    return f;
}

}  // namespace app
