#pragma once
// Reading the values of command-line flags. Every bad value gives one short line in one style,
// `--dt: expected seconds in (0, 1], got 0`, quoting at most a few dozen characters of what was
// typed.

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// What the user typed, cut short and with control characters replaced, for messages.
std::string Shown(const std::string& typed, std::size_t maxChars = 40);
// A number in messages: short, without a run of digits (1e+12, 0.0166667).
std::string ShortNumber(double v);

// A finite number within the range; `loOpen` excludes `lo`. `what` names the unit ("seconds").
std::optional<double> ParseNumberIn(const std::string& flag, const std::string& typed,
                                    const char* what, double lo, bool loOpen, double hi,
                                    std::string& error);
// Digits only, fitting 64 bits.
std::optional<std::uint64_t> ParseUnsigned64(const std::string& flag, const std::string& typed,
                                             std::string& error);
// A whole number within [lo, hi].
std::optional<std::int64_t> ParseIntegerIn(const std::string& flag, const std::string& typed,
                                           std::int64_t lo, std::int64_t hi, std::string& error);

}  // namespace app
