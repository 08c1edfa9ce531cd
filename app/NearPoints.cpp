#include "app/NearPoints.h"

#include <emmintrin.h>

#include <cmath>
#include <limits>

namespace app {

namespace {
// Squared, this is infinity: the padding is never near anything.
constexpr float kFar = 1e30f;
// Set bits of a four-lane mask (the instruction for it is not in the baseline x86-64 set).
constexpr int kLanesSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
}  // namespace

float NearPoints::SquareLimit(float radius) {
    if (!(radius > 0)) return 0;  // nothing is nearer than that
    float limit = radius * radius;
    // Up or down to the least float whose root is not below the radius.
    while (std::isfinite(limit) && std::sqrt(limit) < radius)
        limit = std::nextafter(limit, std::numeric_limits<float>::infinity());
    while (limit > 0 && std::sqrt(std::nextafter(limit, 0.0f)) >= radius)
        limit = std::nextafter(limit, 0.0f);
    return limit;
}

NearPoints::NearPoints(float radius) : limit_(SquareLimit(radius)) {}

void NearPoints::Clear() {
    count_ = 0;
    x_.clear();
    y_.clear();
    z_.clear();
}

std::size_t NearPoints::Add(engine::Vec3 p) {
    if (count_ % 4 == 0) {
        x_.insert(x_.end(), 4, kFar);
        y_.insert(y_.end(), 4, kFar);
        z_.insert(z_.end(), 4, kFar);
    }
    x_[count_] = p.x;
    y_[count_] = p.y;
    z_[count_] = p.z;
    return count_++;
}

int NearPoints::CountNear(engine::Vec3 centre, std::size_t skip) const {
    const __m128 cx = _mm_set1_ps(centre.x), cy = _mm_set1_ps(centre.y), cz = _mm_set1_ps(centre.z),
                 limit = _mm_set1_ps(limit_);
    int n = 0;
    for (std::size_t i = 0; i < x_.size(); i += 4) {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(&x_[i]), cx);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(&y_[i]), cy);
        const __m128 dz = _mm_sub_ps(_mm_loadu_ps(&z_[i]), cz);
        // (x * x + y * y) + z * z, as Length sums it.
        const __m128 sq =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        int mask = _mm_movemask_ps(_mm_cmplt_ps(sq, limit));
        if (skip >= i && skip < i + 4) mask &= ~(1 << (skip - i));
        n += kLanesSet[mask];
    }
    return n;
}

float NearestDistance(engine::Vec3 p, const std::vector<engine::Vec3>& qs) {
    float best = std::numeric_limits<float>::infinity();
    for (engine::Vec3 q : qs) best = std::min(best, (p - q).SqrLength());
    return std::sqrt(best);
}

}  // namespace app
