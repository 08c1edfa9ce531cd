/*
 * Checks a lower bound on the gap between two shapes, given as keys with poses, against known
 * distances and against Bullet's own search. The helpers build keys, BulletShape turns a key into
 * the matching Bullet shape, and BulletDistance measures the true gap. The bound must not exceed
 * that gap, or a real contact could be dismissed. The first test also wants it exact on simple
 * layouts and equal when the shapes are swapped; the second checks random poses and requires the
 * bound to be tight enough to be useful.
 */
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <random>

#include "engine/physics/detail/ShapeGap.h"

namespace {

using engine::Collider;
using engine::physics_detail::ShapeGapLowerBound;
using engine::physics_detail::ShapeKey;

ShapeKey Box(float x, float y, float z) {
    ShapeKey k;
    k.type = Collider::ShapeType::Box;
    k.half = {x, y, z};
    return k;
}
ShapeKey Sphere(float r) {
    ShapeKey k;
    k.type = Collider::ShapeType::Sphere;
    k.radius = r;
    return k;
}
// The axis is 0 for x and 2 for z; BulletShape takes any other value as y. halfSegment runs from
// the middle to a cap's centre, so the total length is 2 * (halfSegment + r).
ShapeKey Capsule(float r, float halfSegment, int axis) {
    ShapeKey k;
    k.type = Collider::ShapeType::Capsule;
    k.radius = r;
    k.halfSegment = halfSegment;
    k.axis = axis;
    return k;
}

// The shape the physics world gives Bullet for the key.
std::unique_ptr<btConvexShape> BulletShape(const ShapeKey& k) {
    switch (k.type) {
        case Collider::ShapeType::Box: {
            auto box = std::make_unique<btBoxShape>(btVector3(k.half.x, k.half.y, k.half.z));
            // Taken from the engine's own function, so the rounding of the box's edges here
            // follows the engine's rule for the same key.
            box->setMargin(engine::physics_detail::BoxMargin(k));
            return box;
        }
        case Collider::ShapeType::Sphere:
            return std::make_unique<btSphereShape>(k.radius);
        case Collider::ShapeType::Capsule:
            if (k.axis == 0) return std::make_unique<btCapsuleShapeX>(k.radius, 2 * k.halfSegment);
            if (k.axis == 2) return std::make_unique<btCapsuleShapeZ>(k.radius, 2 * k.halfSegment);
            return std::make_unique<btCapsuleShape>(k.radius, 2 * k.halfSegment);
    }
    // Reached only for a type not handled above. BulletDistance uses the shape without a null
    // check, so a new shape type needs its own case.
    return nullptr;
}

// Bullet's own distance (negative: depth) as its contact search works it out.
float BulletDistance(const ShapeKey& a, const btTransform& ta, const ShapeKey& b,
                     const btTransform& tb) {
    auto sa = BulletShape(a), sb = BulletShape(b);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btGjkPairDetector gjk(sa.get(), sb.get(), &simplex, &depth);
    btDiscreteCollisionDetectorInterface::ClosestPointInput in;
    in.m_transformA = ta;
    in.m_transformB = tb;
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    // With no result the pair reads as infinitely far apart, which puts no upper limit on the
    // bound.
    return out.m_hasResult ? out.m_distance : SIMD_INFINITY;
}

btTransform At(float x, float y, float z, btQuaternion q = btQuaternion::getIdentity()) {
    return btTransform(q, btVector3(x, y, z));
}

// Exact where the nearest features are faces, edges, corners, segments or points.
TEST(ShapeGapTest, MatchesTheDistanceWhereItIsPlain) {
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* what;
        ShapeKey a;
        btTransform ta;
        ShapeKey b;
        btTransform tb;
        float distance;  // to the sharp box (Bullet rounds its edges a little); -1: unknown
    };
    const btQuaternion tilt(btVector3(0, 0, 1), SIMD_PI / 4);
    // Each distance is the separation of the nearest features less the radii. Off the corner the
    // sphere's centre is 0.2 away on each axis, giving sqrt(0.12) - 0.1 = 0.246. Along the edge
    // the two offsets of 0.2 * s combine to 0.2, less the radius 0.1. The crossed capsules' axes
    // pass 0.4 apart, less 0.1 and 0.05, leaving 0.25.
    const Case cases[] = {
        {"sphere over a box face", Box(0.5f, 0.5f, 0.5f), At(0, 0, 0), Sphere(0.2f), At(0, 1, 0),
         0.3f},
        {"sphere off a box corner", Box(0.5f, 0.5f, 0.5f), At(0, 0, 0), Sphere(0.1f),
         At(0.7f, 0.7f, 0.7f), std::sqrt(3 * 0.04f) - 0.1f},
        {"capsule lying over a box", Box(0.5f, 0.5f, 0.5f), At(0, 0, 0), Capsule(0.1f, 0.3f, 0),
         At(0, 0.8f, 0), 0.2f},
        {"capsule along a box edge", Box(0.5f, 0.5f, 0.5f), At(0, 0, 0), Capsule(0.1f, 0.3f, 2),
         At(0.5f + 0.2f * s, 0.5f + 0.2f * s, 0), 0.1f},
        {"capsule standing off a box, turned", Capsule(0.1f, 0.4f, 1), At(2, 0.2f, 0, tilt),
         Box(0.5f, 0.5f, 0.5f), At(0, 0, 0), -1},
        {"box over a box", Box(0.5f, 0.5f, 0.5f), At(0, 0, 0), Box(0.3f, 0.1f, 0.3f),
         At(0.2f, 0.9f, 0, btQuaternion(btVector3(0, 1, 0), 0.3f)), 0.3f},
        {"parallel capsules", Capsule(0.1f, 0.3f, 1), At(0, 0, 0), Capsule(0.1f, 0.5f, 1),
         At(0.5f, 0.2f, 0), 0.3f},
        {"crossed capsules", Capsule(0.1f, 0.3f, 0), At(0, 0, 0), Capsule(0.05f, 0.5f, 2),
         At(0.1f, 0.4f, 0.2f), 0.25f},
        {"sphere off a capsule's cap", Capsule(0.1f, 0.3f, 1), At(0, 0, 0), Sphere(0.2f),
         At(0, 0.9f, 0), 0.3f},
        {"spheres far out in the town", Sphere(0.2f), At(60, 1, -40), Sphere(0.13f),
         At(60.5f, 1, -40), 0.17f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float bound = ShapeGapLowerBound(c.a, c.ta, c.b, c.tb);
        // Holds for a bound measured to the sharp box too: rounding only pulls corners and edges
        // inwards, so Bullet's distance there is a little larger. The 1e-4 covers rounding in the
        // arithmetic.
        EXPECT_LE(bound, BulletDistance(c.a, c.ta, c.b, c.tb) + 1e-4f);
        if (c.distance >= 0) {
            EXPECT_NEAR(bound, c.distance, 1e-4f);
        }
        // The order of the two shapes does not matter.
        EXPECT_NEAR(ShapeGapLowerBound(c.b, c.tb, c.a, c.ta),
                    ShapeGapLowerBound(c.a, c.ta, c.b, c.tb), 1e-5f);
    }
}

// Never more than Bullet's distance (a contact could be missed), over many random poses of
// every pair of shapes; and close enough to it to tell most pairs plainly apart.
TEST(ShapeGapTest, NeverAboveBulletsDistance) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> size(0.05f, 0.6f), spot(-1.2f, 1.2f), unit(-1, 1);
    auto shape = [&](int type) {
        if (type == 0) return Box(size(rng), size(rng), size(rng));
        if (type == 1) return Sphere(size(rng) * 0.5f);
        return Capsule(size(rng) * 0.5f, size(rng) * 0.8f, static_cast<int>(rng() % 3));
    };
    auto turn = [&] {
        btVector3 axis(unit(rng), unit(rng), unit(rng));
        if (axis.length2() < 1e-4f) axis = {0, 1, 0};
        return btQuaternion(axis.normalized(), unit(rng) * SIMD_PI);
    };
    const char* names[] = {"box", "sphere", "capsule"};
    // Here ta and tb are shape type numbers, not poses, and names follows the order in the shape
    // lambda. Starting tb at ta gives the six unordered pairs once each; swapped arguments are
    // covered by the test above.
    for (int ta = 0; ta < 3; ++ta)
        for (int tb = ta; tb < 3; ++tb) {
            SCOPED_TRACE(std::string(names[ta]) + " against " + names[tb]);
            int apart = 0, toldApart = 0;
            for (int i = 0; i < 3000; ++i) {
                const ShapeKey a = shape(ta), b = shape(tb);
                // Some far out in the town, where coordinates are large.
                const float base = i % 2 ? 70.0f : 0.0f;
                const btTransform poseA = At(base, 1, -base, turn());
                const btTransform poseB =
                    At(base + spot(rng), 1 + spot(rng), -base + spot(rng), turn());
                const float bullet = BulletDistance(a, poseA, b, poseB);
                const float bound = ShapeGapLowerBound(a, poseA, b, poseB);
                // Bullet reports overlap as a negative depth, which is raised to 0 here: for
                // overlapping shapes a bound of 0 is low enough, as it claims no gap.
                ASSERT_LE(bound, std::max(bullet, 0.0f) + 1e-4f) << "pose " << i;
                // A bound that returned 0 throughout would pass the check above. So pairs with a
                // clear gap of over 0.1 are counted, together with those whose bound exceeds 0.02.
                if (bullet > 0.1f) {
                    ++apart;
                    if (bound > 0.02f) ++toldApart;
                }
            }
            // Guards the ratio below against resting on a handful of samples.
            ASSERT_GT(apart, 300);
            // More than four in five must be told apart; with 1000 pairs apart, that takes at
            // least 801.
            EXPECT_GT(toldApart, apart * 8 / 10) << toldApart << " of " << apart;
        }
}

}  // namespace
