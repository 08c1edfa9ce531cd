/*
 * Computes percentiles by partial selection over a copy of the samples, which stay in arrival
 * order because RecentPercentile reads the newest from the end.
 */
#include "engine/render/FrameStats.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {
double NearestRank(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    p = std::clamp(p, 0.0, 1.0);
    // Ten samples: p 0.5 gives rank 5, index 4; p 0.99 gives rank 10, index 9; p 0 falls back to
    // index 0.
    auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
    std::size_t index = rank == 0 ? 0 : rank - 1;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(index), v.end());
    return v[index];
}
}  // namespace

double FrameStats::Percentile(double p) const {
    return NearestRank(samples_, p);
}

double FrameStats::RecentPercentile(double p, std::size_t n) const {
    std::size_t from = samples_.size() > n ? samples_.size() - n : 0;
    return NearestRank(
        std::vector<double>(samples_.begin() + static_cast<std::ptrdiff_t>(from), samples_.end()),
        p);
}

}  // namespace engine::render
