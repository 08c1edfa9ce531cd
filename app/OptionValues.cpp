/*
 * Checks numbers typed for options and words the message when one is refused. The parsers share
 * one pattern: from_chars must succeed and use up the whole text, and the value must fit;
 * otherwise the caller's error is filled and nothing is returned. On success the error is left as
 * it was.
 */
#include "app/OptionValues.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace app {
namespace {

std::string Got(const std::string& flag, const std::string& expected, const std::string& typed) {
    return flag + ": expected " + expected + ", got " + Shown(typed);
}

}  // namespace

// Control characters become '?' so that a typed newline cannot break up a message. With a maxChars
// of 3, "abcdef" shows as "abc...".
std::string Shown(const std::string& typed, std::size_t maxChars) {
    std::string s;
    for (char c : typed.substr(0, maxChars))
        s += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    if (typed.size() > maxChars) s += "...";
    return s.empty() ? "nothing" : s;
}

std::string ShortNumber(double v) {
    std::ostringstream out;
    out.precision(6);
    out << v;
    return out.str();
}

std::optional<double> ParseNumberIn(const std::string& flag, const std::string& typed,
                                    const char* what, double lo, bool loOpen, double hi,
                                    std::string& error) {
    std::string range = std::string(what) + " in " + (loOpen ? "(" : "[") + ShortNumber(lo) + ", " +
                        ShortNumber(hi) + "]";
    double v = 0;
    const char* end = typed.data() + typed.size();
    auto [p, ec] = std::from_chars(typed.data(), end, v);
    // from_chars also reads "inf" and "nan", hence the finite test. With lo 0 and loOpen set, "0"
    // is refused and "0.001" passes.
    if (ec != std::errc() || p != end || !std::isfinite(v) || v < lo || (loOpen && v == lo) ||
        v > hi) {
        error = Got(flag, range, typed);
        return std::nullopt;
    }
    return v;
}

std::optional<std::uint64_t> ParseUnsigned64(const std::string& flag, const std::string& typed,
                                             std::string& error) {
    std::uint64_t v = 0;
    const char* end = typed.data() + typed.size();
    auto [p, ec] = std::from_chars(typed.data(), end, v);
    // An unsigned parse takes no minus sign, so "-1" is refused rather than wrapped, and
    // 18446744073709551616, one too large, sets ec.
    if (typed.empty() || ec != std::errc() || p != end) {
        error = Got(flag, "an unsigned 64-bit integer", typed);
        return std::nullopt;
    }
    return v;
}

std::optional<std::int64_t> ParseIntegerIn(const std::string& flag, const std::string& typed,
                                           std::int64_t lo, std::int64_t hi, std::string& error) {
    std::int64_t v = 0;
    const char* end = typed.data() + typed.size();
    auto [p, ec] = std::from_chars(typed.data(), end, v);
    // Both bounds are themselves allowed. "2.5" stops at the point, leaving p short of end.
    if (typed.empty() || ec != std::errc() || p != end || v < lo || v > hi) {
        error = Got(flag, "an integer in [" + std::to_string(lo) + ", " + std::to_string(hi) + "]",
                    typed);
        return std::nullopt;
    }
    return v;
}

}  // namespace app
