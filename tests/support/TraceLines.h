#pragma once
// Reads a --trace file: one JSON object per line. A line that is not JSON fails the test.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<nlohmann::json> ReadTraceLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        auto j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << path << ":" << n << ": " << line;
        if (!j.is_discarded()) out.push_back(std::move(j));
    }
    return out;
}

// The records of one type (and, for events, one name), in order.
inline std::vector<nlohmann::json> TraceOf(const std::vector<nlohmann::json>& lines,
                                           const std::string& type, const std::string& name = "") {
    std::vector<nlohmann::json> out;
    for (const auto& j : lines)
        if (j.value("type", "") == type &&
            (name.empty() || j.value("name", "") == name || j.value("text", "") == name))
            out.push_back(j);
    return out;
}

}  // namespace testsupport
