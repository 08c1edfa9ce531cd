/*
 * Feeds one FrameStats the values 100 down to 1 and reads back ranks, the last value and a recent
 * window.
 */
#include <gtest/gtest.h>

#include "engine/render/FrameStats.h"

namespace {

TEST(FrameStatsTest, MedianAndNinetyNinthPercentileByNearestRank) {
    engine::render::FrameStats s;
    EXPECT_EQ(s.Median(), 0.0);
    for (int i = 100; i >= 1; --i) s.Add(i);  // order must not matter
    // Nearest rank returns a real sample: 50, not the averaged 50.5.
    EXPECT_EQ(s.Median(), 50.0);
    EXPECT_EQ(s.Percentile(0.99), 99.0);
    EXPECT_EQ(s.Percentile(1.0), 100.0);
    EXPECT_EQ(s.Percentile(0.0), 1.0);
    EXPECT_EQ(s.Last(), 1.0);
    EXPECT_EQ(s.RecentPercentile(1.0, 10), 10.0) << "the last ten frames were 10..1";
}

}  // namespace
