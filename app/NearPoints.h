#pragma once
// A set of points, and how many of them lie nearer than a radius to a centre: four at a time,
// and without roots. The answer is exactly that of counting `Distance(p, centre) < radius`: the
// squared distance is summed in the same order as Vec3::Length does, and compared with the least
// square whose float root reaches the radius (roots are rounded, and monotone).

#include <cstddef>
#include <vector>

#include "engine/math/Vec3.h"

namespace app {

class NearPoints {
  public:
    explicit NearPoints(float radius);

    void Clear();
    // Returns the point's index, for CountNear's `skip`.
    std::size_t Add(engine::Vec3 p);
    std::size_t size() const { return count_; }

    // Points with Distance(p, centre) < radius, leaving out the one at index `skip` (any value
    // past the end leaves out none).
    int CountNear(engine::Vec3 centre, std::size_t skip = static_cast<std::size_t>(-1)) const;

    // The float below which a squared distance has a root below `radius`.
    static float SquareLimit(float radius);

  private:
    float limit_;
    std::size_t count_ = 0;
    std::vector<float> x_, y_, z_;  // padded to whole fours with points that are never near
};

// The least of Distance(p, q) over `qs` (infinity for none), bit for bit: the root of the least
// squared distance is the least of the roots.
float NearestDistance(engine::Vec3 p, const std::vector<engine::Vec3>& qs);

}  // namespace app
