/*
 * Answers whether two placed shapes touch. ShapesTouch first tries the balls inside both shapes,
 * which can only prove contact, and otherwise picks a test by type: separating axes for two boxes,
 * segment against core box for a round shape and a box, segment against segment for two round
 * shapes. The round tests compare squared distances with the squared sum of the radii, so no root
 * is taken. Nothing is kept between calls; the poses come worked out from Place and MovePlaced.
 */
#include "engine/physics/detail/ShapeTouch.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

// Finds the closest points p1 + d1·s and p2 + d2·t: s for the unbounded second line, then t for
// that s, then s again if t had to be clamped. A segment shorter than about 1e-6 counts as a
// point, which keeps a and e from being divided by when they vanish.
float SegmentSegmentSqr(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
    constexpr float kEps = 1e-12f;
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.SqrLength(), e = d2.SqrLength(), f = Dot(d2, r);
    float s = 0, t = 0;
    if (a <= kEps && e <= kEps) return r.SqrLength();
    if (a <= kEps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = Dot(d1, r);
        if (e <= kEps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = Dot(d1, d2), denom = a * e - b * b;
            // Parallel segments make denom vanish; any s then serves as a start, since the steps
            // for t correct it. From (0,0,0)-(2,0,0) to (3,1,0)-(5,1,0): s = 0 gives t = -1.5,
            // clamped to 0, then s = 1.5, clamped to 1, and the result is 2.
            s = denom > kEps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).SqrLength();
}

namespace {

float Axis(Vec3 v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}
Vec3 Unit(int i) {
    return {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
}

// Squared distance from the segment o + t·d (t in [0, 1]) to the box |x_i| <= h_i. The
// distance is convex and piecewise quadratic in t, with pieces changing where the segment
// crosses a face plane: minimise each piece.
float SegmentBoxSqr(Vec3 o, Vec3 d, Vec3 h) {
    float cuts[8];
    int n = 0;
    cuts[n++] = 0;
    cuts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        const float di = Axis(d, i);
        // An axis the segment hardly moves along has no crossings to cut at, and dividing by di
        // would blow up.
        if (std::abs(di) < 1e-12f) continue;
        for (float face : {-Axis(h, i), Axis(h, i)}) {
            const float t = (face - Axis(o, i)) / di;
            if (t > 0 && t < 1) cuts[n++] = t;
        }
    }
    for (int i = 1; i < n; ++i)  // at most eight: insertion sort
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    auto distanceAt = [&](float t) {
        float sum = 0;
        for (int i = 0; i < 3; ++i) {
            const float x = std::abs(Axis(o, i) + t * Axis(d, i)) - Axis(h, i);
            if (x > 0) sum += x * x;
        }
        return sum;
    };
    float best = std::min(distanceAt(0), distanceAt(1));
    for (int k = 0; k + 1 < n; ++k) {
        const float lo = cuts[k], hi = cuts[k + 1];
        // Crossing two faces at the same t, as at an edge, leaves an empty piece.
        if (!(hi > lo)) continue;
        const float mid = 0.5f * (lo + hi);
        // On this piece each axis is inside its slab or beyond one fixed face.
        float num = 0, den = 0;
        bool outside = false;
        for (int i = 0; i < 3; ++i) {
            const float oi = Axis(o, i), di = Axis(d, i), hw = Axis(h, i);
            const float x = oi + mid * di;
            if (x > hw) {
                // Sums the slope of the squared distance, which is zero at t = -num / den. With h
                // = 1, o = (-3,2,0) and d = (6,0,0), the first piece has num = -12 and den = 36,
                // so t = 1/3 and the squared distance is 1.
                num += (oi - hw) * di;
                den += di * di;
                outside = true;
            } else if (x < -hw) {
                num += (oi + hw) * di;
                den += di * di;
                outside = true;
            }
        }
        if (!outside) return 0;  // inside every slab: the segment passes through the box
        // den is 0 when the segment does not move along the axes it is outside of (or is a point):
        // the distance is constant there, so the midpoint will do.
        best = std::min(best, distanceAt(den > 0 ? std::clamp(-num / den, lo, hi) : mid));
    }
    return best;
}

// Against a round shape the box is Bullet's: its core grown by the margin (rounded edges).
bool RoundBoxTouch(const PlacedShape& round, const PlacedShape& box) {
    const Quat inv = box.rotation.Inverse();
    const Vec3 o = inv * (round.end0 - box.position);
    const Vec3 d = inv * (round.end1 - round.end0);
    const float margin = BoxMargin(box.key);
    // BoxMargin is at most half the smallest half extent, so the core never turns inside out. Half
    // extents of 1 give a core of 0.96 and a margin of 0.04: a sphere of radius 0.5 touches a face
    // up to 1.5 from the centre.
    const Vec3 core{box.key.half.x - margin, box.key.half.y - margin, box.key.half.z - margin};
    const float reach = round.key.radius + margin;
    return SegmentBoxSqr(o, d, core) <= reach * reach;
}

// Separating-axis test of two boxes: the 3 + 3 face normals and the 9 edge cross products.
bool BoxBoxTouch(const ShapeKey& a, Vec3 pa, Quat qa, const ShapeKey& b, Vec3 pb, Quat qb) {
    const Vec3 ua[3] = {qa * Unit(0), qa * Unit(1), qa * Unit(2)};
    const Vec3 ub[3] = {qb * Unit(0), qb * Unit(1), qb * Unit(2)};
    const float ea[3] = {a.half.x, a.half.y, a.half.z};
    const float eb[3] = {b.half.x, b.half.y, b.half.z};
    float R[3][3], AbsR[3][3];
    // Parallel edges make a cross product vanish; the small term keeps that axis harmless.
    constexpr float kEps = 1e-6f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // R turns b's axes into a's frame, so all 15 tests below work from the same nine dot
            // products.
            R[i][j] = Dot(ua[i], ub[j]);
            AbsR[i][j] = std::abs(R[i][j]) + kEps;
        }
    const Vec3 tw = pb - pa;
    const float t[3] = {Dot(tw, ua[0]), Dot(tw, ua[1]), Dot(tw, ua[2])};
    for (int i = 0; i < 3; ++i) {
        const float rb = eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2];
        // Strictly greater, so boxes that just meet still touch.
        if (std::abs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j];
        if (std::abs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis is ua[i] x ub[j]; the extents along i and j drop out, being perpendicular
            // to it. It is not normalised, which is harmless because both sides scale with its
            // length.
            const float ra = ea[i1] * AbsR[i2][j] + ea[i2] * AbsR[i1][j];
            const float rb = eb[j1] * AbsR[i][j2] + eb[j2] * AbsR[i][j1];
            if (std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

}  // namespace

PlacedShape Place(const ShapeKey& key, Vec3 position, Quat rotation) {
    PlacedShape p{key,
                  {},
                  {},
                  {},
                  {},
                  key.type == Collider::ShapeType::Box
                      ? std::min({key.half.x, key.half.y, key.half.z})
                      : key.radius};
    // Fills in the pose and the core segment; `inner` depends on the key alone, so later moves
    // leave it as it is.
    MovePlaced(p, position, rotation);
    return p;
}

bool ShapesTouch(const PlacedShape& a, const PlacedShape& b) {
    if (BallsOverlap(a, b)) return true;
    const bool boxA = a.key.type == Collider::ShapeType::Box;
    const bool boxB = b.key.type == Collider::ShapeType::Box;
    if (boxA && boxB)
        return BoxBoxTouch(a.key, a.position, a.rotation, b.key, b.position, b.rotation);
    if (boxA) return RoundBoxTouch(b, a);
    if (boxB) return RoundBoxTouch(a, b);
    const float reach = a.key.radius + b.key.radius;
    return SegmentSegmentSqr(a.end0, a.end1, b.end0, b.end1) <= reach * reach;
}

}  // namespace engine::physics_detail
