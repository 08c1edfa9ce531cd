/*
 * Checks the contacts made for a sphere or capsule against a box, and for a sphere against a
 * capsule, by comparing them with Bullet's general convex search. A Shape describes one body and
 * is turned into a Bullet shape for the reference search, or into segment ends, radius and box
 * core for the functions under test. Both routes reduce to a Found holding the nearest contact,
 * and ExpectAgrees compares the two. One test walks hand-placed poses and also checks how many
 * contacts are made; the other draws thousands of random poses from a fixed seed.
 */
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <string>

#include "engine/physics/detail/RoundContacts.h"

namespace {

using engine::physics_detail::RoundBoxContacts;
using engine::physics_detail::RoundContact;
using engine::physics_detail::SphereCapsuleContact;

// The reach of a contact: a pair counts as found while its gap is at most this, so shapes that are
// slightly apart still yield a contact with a positive distance.
constexpr btScalar kWithin = 0.02f;

// A round shape (sphere when halfSegment is 0, else a capsule along local y) or a box.
struct Shape {
    bool box = false;
    // Left unset for a round shape, since btVector3's default constructor does not clear it; read
    // it only when box is true.
    btVector3 half;  // box
    btScalar radius = 0, halfSegment = 0;
    btTransform pose = btTransform::getIdentity();
};

Shape Box(btVector3 half, btTransform pose) {
    Shape s;
    s.box = true;
    s.half = half;
    s.pose = pose;
    return s;
}
Shape Round(btScalar radius, btScalar halfSegment, btTransform pose) {
    Shape s;
    s.radius = radius;
    s.halfSegment = halfSegment;
    s.pose = pose;
    return s;
}

std::unique_ptr<btConvexShape> BulletShape(const Shape& s) {
    if (s.box) {
        auto box = std::make_unique<btBoxShape>(s.half);
        // Bullet takes the margin out of the inner core, so the outer size stays the same while
        // edges and corners become rounded. Half the smallest extent caps it, which keeps the
        // core's thickness positive: a board with a half height of 0.01 gets a margin of 0.005,
        // not 0.04.
        box->setMargin(std::min(0.04f, s.half[s.half.minAxis()] * 0.5f));
        return box;
    }
    if (s.halfSegment == 0) return std::make_unique<btSphereShape>(s.radius);
    // Bullet's capsule height is the distance between the two cap centres, without the caps, hence
    // twice the half segment.
    return std::make_unique<btCapsuleShape>(s.radius, 2 * s.halfSegment);
}

struct Found {
    bool any = false;
    btScalar distance = SIMD_INFINITY;
    btVector3 normal;  // from `other` towards the round shape
};

// Bullet's general search (GJK, and EPA when they overlap), as its convex algorithm runs it.
Found BulletNearest(const Shape& round, const Shape& other) {
    auto a = BulletShape(round), b = BulletShape(other);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    // The round shape must be A and the other B, because the reported normal points from B towards
    // A and Found wants it towards the round shape.
    btGjkPairDetector gjk(a.get(), b.get(), &simplex, &depth);
    btDiscreteCollisionDetectorInterface::ClosestPointInput in;
    in.m_transformA = round.pose;
    in.m_transformB = other.pose;
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    Found f;
    if (!out.m_hasResult) return f;
    // The search also reports pairs beyond reach, so a result alone is not a contact. The distance
    // is kept even when any is false, because the random test uses it to skip poses at the edge of
    // reach.
    f.any = out.m_distance <= kWithin;
    f.distance = out.m_distance;
    f.normal = out.m_normalOnBInWorld;
    return f;
}

// Ours: the nearest of the contacts made.
Found OursNearest(const Shape& round, const Shape& other, int* count = nullptr) {
    // The half axis of the capsule in world space, along its local y. For a sphere halfSegment is
    // 0, so p and q both fall on the centre and the same call serves both kinds.
    const btVector3 axis = round.pose.getBasis().getColumn(1) * round.halfSegment;
    const btVector3 p = round.pose.getOrigin() - axis, q = round.pose.getOrigin() + axis;
    RoundContact c[3];
    int n = 0;
    if (other.box) {
        auto shape = BulletShape(other);
        const auto& box = static_cast<const btBoxShape&>(*shape);
        n = RoundBoxContacts(p, q, round.radius, other.pose, box.getHalfExtentsWithoutMargin(),
                             box.getMargin(), kWithin, c);
    } else {
        const btVector3 a = other.pose.getBasis().getColumn(1) * other.halfSegment;
        // Only p is passed on, so against a capsule the round shape has to be a sphere; with a
        // capsule there, just one end of it would be tested.
        n = SphereCapsuleContact(p, round.radius, other.pose.getOrigin() - a,
                                 other.pose.getOrigin() + a, other.radius, kWithin, c[0]);
    }
    // Stored before the fallback below, so the caller sees the negative count and not the outcome
    // of Bullet's search.
    if (count) *count = n;
    if (n < 0) return BulletNearest(round, other);  // deep in: Bullet's own search
    Found f;
    for (int i = 0; i < n; ++i) {
        EXPECT_LE(c[i].distance, kWithin);
        EXPECT_NEAR(c[i].normal.length(), 1, 1e-4f);
        // The point lies on the other's surface: the round shape's nearest point is along the
        // normal, `distance` away.
        if (!f.any || c[i].distance < f.distance) {
            f.any = true;
            f.distance = c[i].distance;
            f.normal = c[i].normal;
        }
    }
    return f;
}

btTransform At(btVector3 at, btQuaternion turn = btQuaternion::getIdentity()) {
    return btTransform(turn, at);
}

void ExpectAgrees(const Found& ours, const Found& bullet) {
    // Stops here on a mismatch, as the distance and normal mean nothing when only one side found a
    // contact.
    ASSERT_EQ(ours.any, bullet.any) << "ours " << ours.distance << ", Bullet's " << bullet.distance;
    if (!ours.any) return;
    EXPECT_NEAR(ours.distance, bullet.distance, 2e-3f);
    // A cosine of 0.995 allows the two normals to differ by a little under 6 degrees.
    EXPECT_GT(ours.normal.dot(bullet.normal), 0.995f)
        << "normals (" << ours.normal.x() << ", " << ours.normal.y() << ", " << ours.normal.z()
        << ") and (" << bullet.normal.x() << ", " << bullet.normal.y() << ", " << bullet.normal.z()
        << ")";
}

// Touching or not, the normal and the depth as Bullet's own search finds them, on poses where
// the nearest features are faces, rounded edges and corners, caps and sides.
TEST(RoundContactsTest, AgreeWithBulletsSearch) {
    const btVector3 cube(0.5f, 0.5f, 0.5f);
    // A quarter turn about z brings the capsule's local y onto the world x axis, so it lies flat.
    const btQuaternion lying(btVector3(0, 0, 1), SIMD_HALF_PI);
    const btQuaternion tilted(btVector3(1, 0, 1).normalized(), 0.6f);
    struct Case {
        const char* what;
        Shape round, other;
        int contacts;  // how many ours makes (-1: deep in, left to Bullet's search)
    };
    // The gaps follow from the sizes. Over a face, 0.71 - 0.2 - 0.5 leaves 0.01, within reach,
    // while a centre at 0.75 leaves 0.05, too far. On the rounded edge the core ends at 0.5 - 0.04
    // = 0.46, so the centre is 0.11 * sqrt(2) = 0.156 from it, and taking off the margin and
    // radius leaves about 0.016. A sharp edge would give about -0.001 instead.
    const Case cases[] = {
        {"sphere over a face, apart", Round(0.2f, 0, At({0, 0.71f, 0})), Box(cube, At({0, 0, 0})),
         1},
        {"sphere over a face, too far", Round(0.2f, 0, At({0, 0.75f, 0})), Box(cube, At({0, 0, 0})),
         0},
        {"sphere sunk into a face", Round(0.2f, 0, At({0.1f, 0.68f, 0.2f})),
         Box(cube, At({0, 0, 0})), 1},
        {"sphere on a rounded edge", Round(0.1f, 0, At({0.57f, 0.57f, 0})),
         Box(cube, At({0, 0, 0})), 1},
        {"sphere on a corner", Round(0.1f, 0, At({0.55f, 0.55f, 0.55f})), Box(cube, At({0, 0, 0})),
         1},
        {"sphere's centre inside the box", Round(0.1f, 0, At({0.1f, 0.45f, 0})),
         Box(cube, At({0, 0, 0})), -1},
        {"capsule's axis inside the box", Round(0.1f, 0.2f, At({0, 0.1f, 0.44f}, lying)),
         Box(cube, At({0, 0, 0})), -1},
        {"capsule lying on a face: both ends", Round(0.1f, 0.3f, At({0, 0.59f, 0}, lying)),
         Box(cube, At({0, 0, 0})), 2},
        {"capsule standing on a face", Round(0.1f, 0.3f, At({0.2f, 0.895f, 0})),
         Box(cube, At({0, 0, 0})), 1},
        {"capsule tilted over an edge, apart", Round(0.1f, 0.3f, At({0.7f, 0.8f, 0}, tilted)),
         Box(cube, At({0, 0, 0})), 0},
        {"capsule deep in a turned box", Round(0.12f, 0.4f, At({0.3f, 1.1f, -0.2f}, tilted)),
         Box(btVector3(0.3f, 0.3f, 0.175f), At({0.2f, 0.45f, 0}, btQuaternion(0.3f, 0.2f, 0.1f))),
         -1},
        {"a thin board under a capsule", Round(0.09f, 0.3f, At({0, 0.1f, 0}, lying)),
         Box(btVector3(1, 0.01f, 1), At({0, 0, 0})), 2},
        {"sphere beside a capsule", Round(0.2f, 0, At({0.31f, 0, 0})),
         Round(0.1f, 0.3f, At({0, 0, 0})), 1},
        {"sphere on a capsule's cap", Round(0.2f, 0, At({0.05f, 0.58f, 0})),
         Round(0.1f, 0.3f, At({0, 0, 0})), 1},
        {"sphere sunk into a capsule", Round(0.2f, 0, At({0.25f, 0.1f, 0})),
         Round(0.1f, 0.3f, At({0, 0, 0}, tilted)), 1},
        {"sphere and capsule apart", Round(0.2f, 0, At({0.4f, 0, 0})),
         Round(0.1f, 0.3f, At({0, 0, 0})), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int n = 0;
        ExpectAgrees(OursNearest(c.round, c.other, &n), BulletNearest(c.round, c.other));
        if (c.contacts >= 0) {
            EXPECT_EQ(n, c.contacts);
        }
    }
}

// The same over many random poses near contact, far out in the town as well as at the origin.
TEST(RoundContactsTest, AgreeWithBulletsSearchOnRandomPoses) {
    // The fixed seed repeats the same draws in each run of a build, so a reported pose number can
    // be found again. All three pairs share the generator, so an extra draw shifts every later
    // pose.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> size(0.05f, 0.6f), unit(-1, 1);
    auto turn = [&] {
        btVector3 axis(unit(rng), unit(rng), unit(rng));
        // An almost zero axis cannot be normalized reliably, so a fixed one takes its place.
        if (axis.length2() < 1e-4f) axis = {0, 1, 0};
        return btQuaternion(axis.normalized(), unit(rng) * SIMD_PI);
    };
    for (const char* pair : {"sphere-box", "capsule-box", "sphere-capsule"}) {
        SCOPED_TRACE(pair);
        const std::string name = pair;
        int touching = 0, compared = 0;
        for (int i = 0; i < 8000; ++i) {
            const btVector3 base = i % 2 ? btVector3(70, 1, -60) : btVector3(0, 1, 0);
            const bool capsule = name == "capsule-box";
            Shape round =
                Round(size(rng) * 0.5f, capsule ? size(rng) * 0.8f : 0,
                      At(base + btVector3(unit(rng), unit(rng), unit(rng)) * 0.8f, turn()));
            Shape other = name == "sphere-capsule"
                              ? Round(size(rng) * 0.5f, size(rng) * 0.8f, At(base, turn()))
                              : Box(btVector3(size(rng), size(rng), size(rng)), At(base, turn()));
            const Found bullet = BulletNearest(round, other);
            // Skip poses at the edge of reach (either answer is right) and deep overlaps,
            // where each search picks its own way out.
            if (std::abs(bullet.distance - kWithin) < 2e-3f || bullet.distance < -0.05f) continue;
            // Counted after the skip, so that the checks below prove enough poses were really
            // compared, and enough of them in contact, for each pair.
            ++compared;
            if (bullet.any) ++touching;
            const Found ours = OursNearest(round, other);
            // An ASSERT inside ExpectAgrees returns only from that helper; the wrapper carries the
            // stop out to this loop. Failed EXPECTs in it are reported without ending the loop.
            ASSERT_NO_FATAL_FAILURE(ExpectAgrees(ours, bullet)) << "pose " << i;
        }
        EXPECT_GT(compared, 4000);
        EXPECT_GT(touching, 250);
    }
}

}  // namespace
