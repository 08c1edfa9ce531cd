#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <random>

#include "engine/physics/detail/ConstraintSolver.h"

namespace {

using engine::physics_detail::SolveRow;
using engine::physics_detail::SolveRowAboveLowerLimit;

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
    const btSingleConstraintRowSolver theirs[] = {bullet.getScalarConstraintRowSolverGeneric(),
                                                  bullet.getScalarConstraintRowSolverLowerLimit()};
    const btSingleConstraintRowSolver ours[] = {SolveRow, SolveRowAboveLowerLimit};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-3, 3);
    auto vec = [&] { return btVector3(u(rng), u(rng), u(rng)); };
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, nullptr);
    btRigidBody owner(info);
    auto body = [&](bool moving) {
        btSolverBody b;
        std::memset(static_cast<void*>(&b), 0, sizeof b);
        b.m_deltaLinearVelocity = vec();
        b.m_deltaAngularVelocity = vec();
        b.m_angularFactor = btVector3(1, 1, 1);
        b.m_linearFactor = rng() % 4 ? btVector3(1, 1, 1) : btVector3(1, 0, 1);
        b.m_invMass = btVector3(1, 1, 1) * (0.1f + std::abs(u(rng)));
        b.m_originalBody = moving ? &owner : nullptr;
        return b;
    };
    int clamped = 0;
    for (int i = 0; i < 20000; ++i) {
        const int kind = i % 2;
        btSolverConstraint c;
        std::memset(static_cast<void*>(&c), 0, sizeof c);
        c.m_relpos1CrossNormal = vec();
        c.m_contactNormal1 = vec().normalized();
        c.m_relpos2CrossNormal = vec();
        c.m_contactNormal2 = -c.m_contactNormal1;
        c.m_angularComponentA = vec();
        c.m_angularComponentB = vec();
        c.m_appliedImpulse = u(rng);
        c.m_jacDiagABInv = 0.05f + std::abs(u(rng));
        c.m_rhs = u(rng) * 4;
        c.m_cfm = rng() % 2 ? 0.0f : std::abs(u(rng)) * 0.01f;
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
        if (c1.m_appliedImpulse == c.m_lowerLimit || c1.m_appliedImpulse == c.m_upperLimit)
            ++clamped;
    }
    EXPECT_GT(clamped, 2000);  // the limits were reached often
}

}  // namespace
