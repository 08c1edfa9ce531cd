/*
 * Runs a table of thread lists and allowed cores through PlanRasterPins and compares the planned
 * pins. The comparison is ordered, so pins must come out by raster thread number, not just hold
 * the right pairs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/RasterThreads.h"

namespace {

namespace render = engine::render;

using Pins = std::vector<std::pair<int, int>>;  // thread id, core

// Reduces each pin to a plain pair, which can be compared with the tables below and printed on
// failure.
Pins Plan(const std::vector<render::ThreadInfo>& threads, const std::vector<int>& cpus) {
    Pins out;
    for (const auto& p : render::PlanRasterPins(threads, cpus)) out.emplace_back(p.id, p.cpu);
    return out;
}

TEST(RasterThreadsTest, EachRasterThreadGetsACoreOfItsOwn) {
    struct Case {
        const char* what;
        std::vector<render::ThreadInfo> threads;
        std::vector<int> cpus;
        Pins expected;
    };
    // Pins appear only with at least two raster threads and a core for each. In the look-alike
    // case just one name is valid, so nothing is pinned; accepting a second name there would
    // produce pins and fail.
    const std::vector<Case> cases = {
        {"two raster threads on two cores, by their numbers, not their listing order",
         {{10, "brakvale"}, {12, "llvmpipe-1"}, {11, "llvmpipe-0"}, {13, "Xvfb"}},
         {0, 1},
         {{11, 0}, {12, 1}}},
        {"the allowed cores need not start at 0 or be adjacent",
         {{20, "llvmpipe-0"}, {21, "llvmpipe-1"}},
         {2, 5, 7},
         {{20, 2}, {21, 5}}},
        {"numbers order numerically (2 before 10)",
         {{30, "llvmpipe-10"}, {31, "llvmpipe-2"}},
         {0, 1},
         {{31, 0}, {30, 1}}},
        {"more raster threads than cores: none pinned",
         {{40, "llvmpipe-0"}, {41, "llvmpipe-1"}, {42, "llvmpipe-2"}},
         {0, 1},
         {}},
        {"a single raster thread is left to the scheduler", {{50, "llvmpipe-0"}}, {0, 1}, {}},
        {"names that only look alike are not raster threads",
         {{60, "llvmpipe-"},
          {61, "llvmpipe-x"},
          {62, "llvmpipe-1a"},
          {63, "xllvmpipe-1"},
          {64, "llvmpipe-0"}},
         {0, 1, 2, 3, 4, 5},
         {}},
        {"no threads at all", {}, {0, 1}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Plan(c.threads, c.cpus), c.expected) << c.what;
}

}  // namespace
