#pragma once
// A broken contract in a fuzz target: says which and stops, so the fuzzer keeps the input.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzcheck {

[[noreturn]] inline void Broken(const std::string& what) {
    std::fprintf(stderr, "contract broken: %s\n", what.c_str());
    std::abort();
}

inline void Expect(bool ok, const std::string& what) {
    if (!ok) Broken(what);
}

// One line of printable text: what a player sees on standard error.
inline bool OneLine(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace fuzzcheck
