/*
 * Checks that the engine's constraint solver gives Bullet's results to the last bit. One test
 * feeds single random rows to both sets of row functions; the other steps two identically built
 * worlds that differ only in their solver and compares the bodies after every step. In both, each
 * side works on its own copy of the same input, because solving writes into rows and bodies. An
 * exact comparison is used because even a rounding difference in one step feeds into the steps
 * after it.
 */
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/detail/ConstraintSolver.h"

namespace {

using engine::physics_detail::SolveRow;
using engine::physics_detail::SolveRowAboveLowerLimit;

// Compares all four stored floats, the fourth one beyond x, y and z included. Unlike ==, a
// comparison of bits tells 0.0 from -0.0 and accepts two NaNs with the same bits.
bool SameBits(const btVector3& x, const btVector3& y) {
    return std::memcmp(x.m_floats, y.m_floats, sizeof x.m_floats) == 0;
}
bool SameBits(float x, float y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// Our row steps against Bullet's own scalar ones, on random rows (some clamped at a limit, some
// against a static body): the same impulses and the same body changes, bit for bit.
TEST(ConstraintSolverTest, RowStepsMatchBulletsBitForBit) {
    btSequentialImpulseConstraintSolver bullet;
    // The two arrays must keep the same order, since one index picks the function from both: 0 is
    // the generic row with both limits, 1 the row that has only a lower limit.
    const btSingleConstraintRowSolver theirs[] = {bullet.getScalarConstraintRowSolverGeneric(),
                                                  bullet.getScalarConstraintRowSolverLowerLimit()};
    const btSingleConstraintRowSolver ours[] = {SolveRow, SolveRowAboveLowerLimit};
    // The fixed seed repeats the same rows on every run, so a failing row number can be looked up
    // again.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-3, 3);
    auto vec = [&] { return btVector3(u(rng), u(rng), u(rng)); };
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, nullptr);
    // Only its address is used, as a non-null m_originalBody for the bodies that move.
    btRigidBody owner(info);
    auto body = [&](bool moving) {
        btSolverBody b;
        // Clears the fields not set below, so that no row step reads leftover memory.
        std::memset(static_cast<void*>(&b), 0, sizeof b);
        b.m_deltaLinearVelocity = vec();
        b.m_deltaAngularVelocity = vec();
        b.m_angularFactor = btVector3(1, 1, 1);
        // About one body in four may not move along y, which brings the linear factor into the
        // result.
        b.m_linearFactor = rng() % 4 ? btVector3(1, 1, 1) : btVector3(1, 0, 1);
        // The inverse mass lies between 0.1 and 3.1, so it is never zero, not even for the body
        // without an original body.
        b.m_invMass = btVector3(1, 1, 1) * (0.1f + std::abs(u(rng)));
        b.m_originalBody = moving ? &owner : nullptr;
        return b;
    };
    int clamped = 0;
    for (int i = 0; i < 20000; ++i) {
        // Even rows take the generic step and odd rows the lower-limit one, 10000 of each.
        const int kind = i % 2;
        btSolverConstraint c;
        std::memset(static_cast<void*>(&c), 0, sizeof c);
        c.m_relpos1CrossNormal = vec();
        c.m_contactNormal1 = vec().normalized();
        c.m_relpos2CrossNormal = vec();
        // Opposite normals, as in a real contact: an impulse pushes the two bodies in opposite
        // directions.
        c.m_contactNormal2 = -c.m_contactNormal1;
        c.m_angularComponentA = vec();
        c.m_angularComponentB = vec();
        // The starting impulse may lie outside the limits drawn below, so a row can also begin
        // beyond its range.
        c.m_appliedImpulse = u(rng);
        c.m_jacDiagABInv = 0.05f + std::abs(u(rng));
        // Up to 12 either way, wide against limits of at most 3, so that many rows run into a
        // limit.
        c.m_rhs = u(rng) * 4;
        c.m_cfm = rng() % 2 ? 0.0f : std::abs(u(rng)) * 0.01f;
        // About a third of the rows get a lower limit of exactly 0, as contacts have. The lower
        // limit is never above 0 and the upper never below it, so the range is never inverted.
        c.m_lowerLimit = rng() % 3 ? -std::abs(u(rng)) : 0.0f;
        c.m_upperLimit = std::abs(u(rng));
        const btSolverBody a = body(true), b = body(rng() % 3 != 0);
        btSolverBody a1 = a, b1 = b, a2 = a, b2 = b;
        btSolverConstraint c1 = c, c2 = c;
        const float r1 = theirs[kind](a1, b1, c1);
        const float r2 = ours[kind](a2, b2, c2);
        ASSERT_TRUE(SameBits(r1, r2)) << "row " << i << ": " << r1 << " vs " << r2;
        ASSERT_TRUE(SameBits(c1.m_appliedImpulse, c2.m_appliedImpulse)) << "row " << i;
        for (auto [x, y] : {std::pair{&a1, &a2}, std::pair{&b1, &b2}}) {
            ASSERT_TRUE(SameBits(x->m_deltaLinearVelocity, y->m_deltaLinearVelocity))
                << "row " << i;
            ASSERT_TRUE(SameBits(x->m_deltaAngularVelocity, y->m_deltaAngularVelocity))
                << "row " << i;
        }
        // Exact equality works here because a clamped row stores the limit itself as its impulse.
        if (c1.m_appliedImpulse == c.m_lowerLimit || c1.m_appliedImpulse == c.m_upperLimit)
            ++clamped;
    }
    EXPECT_GT(clamped, 2000);  // the limits were reached often
}

// A world of jointed limbs (one pinned to the world) and loose boxes and balls thrown onto the
// ground and onto each other (joint rows, contacts, friction, rolling friction, a bounce, bodies
// that may not turn or turn less about one axis), stepped with Bullet's own solver and with ours:
// after every step each body has the same pose and velocity, bit for bit.
TEST(ConstraintSolverTest, WorldStepsMatchBulletsSolverBitForBit) {
    // Members are destroyed in reverse order: joints and bodies go before the world, and the world
    // before the solver, broadphase, dispatcher and configuration it points to.
    struct Scene {
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher{&config};
        btDbvtBroadphase broadphase;
        std::unique_ptr<btConstraintSolver> solver;
        std::unique_ptr<btDiscreteDynamicsWorld> world;
        btBoxShape groundShape{btVector3(20, 0.5f, 20)};
        btCapsuleShape limb{0.12f, 0.4f};
        btBoxShape crate{btVector3(0.2f, 0.15f, 0.25f)};
        btSphereShape ball{0.15f};
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        std::vector<std::unique_ptr<btTypedConstraint>> joints;

        // A mass of 0 keeps the inertia at zero, which makes the body static in Bullet. The
        // returned reference stays valid as the vector grows, because the vector holds pointers
        // and not the bodies themselves.
        btRigidBody& Add(btCollisionShape& shape, float mass, const btTransform& pose) {
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape.calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
            info.m_startWorldTransform = pose;
            info.m_friction = 0.6f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world->addRigidBody(bodies.back().get());
            return *bodies.back();
        }
        explicit Scene(bool ours) {
            if (ours)
                solver = std::make_unique<engine::physics_detail::ConstraintSolver>();
            else
                solver = std::make_unique<btSequentialImpulseConstraintSolver>();
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase,
                                                              solver.get(), &config);
            world->getSolverInfo().m_numIterations = 6;
            // The box is 0.5 high on each side of its centre, so the ground's top lies at y = 0.
            Add(groundShape, 0, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)))
                .setRestitution(0.5f);
            btRigidBody* previous = nullptr;
            for (int i = 0; i < 5; ++i) {
                const btVector3 at(0.5f * i, 1.5f + 0.2f * i, 0.1f * i);
                // A Bullet capsule stands along y; turning it 1.5 radians about z lays it almost
                // flat along the chain.
                btRigidBody& b =
                    Add(limb, 2, btTransform(btQuaternion(btVector3(0, 0, 1), 1.5f), at));
                b.setLinearVelocity(btVector3(1.5f, 2, -0.5f * i));
                b.setAngularVelocity(btVector3(0.3f * i, 2, 1));
                if (previous) {
                    // The point halfway between two neighbours: for i = 1 the limbs are at (0,
                    // 1.5, 0) and (0.5, 1.7, 0.1), and the joint at (0.25, 1.6, 0.05). Each body
                    // gets this frame in its own space, so the joint starts without any error to
                    // pull in.
                    const btTransform frame(btQuaternion::getIdentity(),
                                            at - btVector3(0.25f, 0.1f, 0.05f));
                    auto j = std::make_unique<btConeTwistConstraint>(
                        *previous, b, previous->getWorldTransform().inverse() * frame,
                        b.getWorldTransform().inverse() * frame);
                    j->setLimit(0.6f, 0.6f, 0.3f);
                    // The flag turns off collisions between the two linked bodies, which would
                    // otherwise push against the joint.
                    world->addConstraint(j.get(), true);
                    joints.push_back(std::move(j));
                }
                if (i == 2) b.setAngularFactor(btVector3(1, 0.5f, 1));
                previous = &b;
            }
            // The last limb is also pinned to a point of the world (Bullet's fixed body).
            const btTransform pin(btQuaternion::getIdentity(), btVector3(2.4f, 2.6f, 0.4f));
            // The fixed body sits at the world's origin, so the pin serves as its local frame
            // unchanged.
            auto pinned = std::make_unique<btConeTwistConstraint>(
                *previous, btTypedConstraint::getFixedBody(),
                previous->getWorldTransform().inverse() * pin, pin);
            pinned->setLimit(0.8f, 0.8f, 0.5f);
            world->addConstraint(pinned.get(), true);
            joints.push_back(std::move(pinned));
            for (int i = 0; i < 6; ++i) {
                const btTransform pose(btQuaternion(btVector3(1, 1, 0).normalized(), 0.7f * i),
                                       btVector3(-1 + 0.3f * i, 0.4f + 0.45f * i, 1 - 0.2f * i));
                btRigidBody& b = Add(i % 2 ? crate : static_cast<btCollisionShape&>(ball), 1, pose);
                b.setLinearVelocity(btVector3(0.5f - 0.2f * i, -1, 0.3f));
                if (i == 3) b.setAngularFactor(0);        // a body that may not turn
                if (i == 4) b.setRollingFriction(0.05f);  // a ball that rolls to a stop
                if (i == 0) b.setRestitution(0.8f);       // a ball that bounces
            }
        }
        // The world holds plain pointers and outlives both vectors, so everything is taken out of
        // it here, joints before the bodies they link.
        ~Scene() {
            for (auto& j : joints) world->removeConstraint(j.get());
            for (auto& b : bodies) world->removeRigidBody(b.get());
        }
    };
    Scene theirs(false), ours(true);
    for (int step = 0; step < 180; ++step) {
        // With 0 substeps Bullet takes exactly one step of the given length and does not
        // interpolate, so both worlds advance in lockstep; 180 steps make three seconds.
        theirs.world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
        ours.world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
        for (std::size_t i = 0; i < theirs.bodies.size(); ++i) {
            const btRigidBody& a = *theirs.bodies[i];
            const btRigidBody& b = *ours.bodies[i];
            ASSERT_EQ(
                std::memcmp(&a.getWorldTransform(), &b.getWorldTransform(), sizeof(btTransform)), 0)
                << "body " << i << " step " << step;
            ASSERT_TRUE(SameBits(a.getLinearVelocity(), b.getLinearVelocity()))
                << "body " << i << " step " << step;
            ASSERT_TRUE(SameBits(a.getAngularVelocity(), b.getAngularVelocity()))
                << "body " << i << " step " << step;
        }
    }
    // The scene did what it is for: things landed and touched.
    EXPECT_GT(theirs.dispatcher.getNumManifolds(), 5);
    // Index 0 is the ground, so this is the first limb, which started at y = 1.5 and was thrown
    // upwards.
    EXPECT_LT(theirs.bodies[1]->getWorldTransform().getOrigin().y(), 1.0f);
}

}  // namespace
