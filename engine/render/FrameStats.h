#pragma once
// Frame times of a run, for the F1 readout and the run report: the median and the 99th
// percentile (nearest rank) in milliseconds.

#include <cstddef>
#include <vector>

namespace engine::render {

class FrameStats {
  public:
    void Add(double milliseconds) { samples_.push_back(milliseconds); }
    std::size_t Count() const { return samples_.size(); }
    double Last() const { return samples_.empty() ? 0.0 : samples_.back(); }
    // 0 when there are no samples. `p` in [0, 1].
    double Percentile(double p) const;
    double Median() const { return Percentile(0.5); }
    // The same over the last `n` frames only.
    double RecentPercentile(double p, std::size_t n) const;

  private:
    std::vector<double> samples_;
};

}  // namespace engine::render
