#include "engine/physics/detail/ConstraintSolver.h"

#include <emmintrin.h>

namespace engine::physics_detail {
namespace {

__m128 Load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
}

// How fast each body breaks the row's constraint with what it gained so far in this step
// (lanes 0 and 2 of the result), added as Bullet's scalar code adds: the dot products as
// (x + y) + z, then linear + angular.
__m128 RowSpeeds(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c) {
    const __m128 la = _mm_mul_ps(Load(c.m_contactNormal1), Load(a.m_deltaLinearVelocity));
    const __m128 aa = _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity));
    const __m128 lb = _mm_mul_ps(Load(c.m_contactNormal2), Load(b.m_deltaLinearVelocity));
    const __m128 ab = _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity));
    // Transposed: x, y and z of the four products, one vector each.
    const __m128 t0 = _mm_unpacklo_ps(la, aa), t1 = _mm_unpacklo_ps(lb, ab);
    const __m128 t2 = _mm_unpackhi_ps(la, aa), t3 = _mm_unpackhi_ps(lb, ab);
    const __m128 x = _mm_movelh_ps(t0, t1), y = _mm_movehl_ps(t1, t0), z = _mm_movelh_ps(t2, t3);
    const __m128 dots = _mm_add_ps(_mm_add_ps(x, y), z);  // la, aa, lb, ab
    return _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Adds `add` to x, y and z of `v`, leaving w as it was.
void AddXyz(btVector3& v, __m128 add) {
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    _mm_storeu_ps(v.m_floats, _mm_add_ps(Load(v), _mm_and_ps(add, xyz)));
}

// btSolverBody::internalApplyImpulse.
void Apply(btSolverBody& body, const btVector3& normal, const btVector3& angular, float impulse) {
    if (!body.m_originalBody) return;
    const __m128 i = _mm_set1_ps(impulse);
    const __m128 linear = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Load(normal), Load(body.m_invMass)), i),
                                     Load(body.m_linearFactor));
    AddXyz(body.m_deltaLinearVelocity, linear);
    AddXyz(body.m_deltaAngularVelocity,
           _mm_mul_ps(Load(angular), _mm_mul_ps(i, Load(body.m_angularFactor))));
}

// Inlined into the passes: a call per row costs a tenth of the row.
template <bool kUpperLimit>
[[gnu::always_inline]] inline btScalar Solve(btSolverBody& a, btSolverBody& b,
                                             const btSolverConstraint& c) {
    const float applied = c.m_appliedImpulse;
    float delta = c.m_rhs - applied * c.m_cfm;
    const __m128 speeds = RowSpeeds(a, b, c);
    delta -= _mm_cvtss_f32(speeds) * c.m_jacDiagABInv;
    delta -= _mm_cvtss_f32(_mm_movehl_ps(speeds, speeds)) * c.m_jacDiagABInv;
    const float sum = applied + delta;
    if (sum < c.m_lowerLimit) {
        delta = c.m_lowerLimit - applied;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (kUpperLimit && sum > c.m_upperLimit) {
        delta = c.m_upperLimit - applied;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    Apply(a, c.m_contactNormal1, c.m_angularComponentA, delta);
    Apply(b, c.m_contactNormal2, c.m_angularComponentB, delta);
    // Bullet works this out in double.
    return static_cast<btScalar>(static_cast<double>(delta) *
                                 (1.0 / static_cast<double>(c.m_jacDiagABInv)));
}

// How far a row was from solved, as Bullet's passes keep it: the largest square.
void KeepResidual(btScalar& largest, btScalar residual) {
    largest = btMax(largest, residual * residual);
}

}  // namespace

btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return Solve<true>(a, b, c);
}

btScalar SolveRowAboveLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return Solve<false>(a, b, c);
}

btScalar ConstraintSolver::solveGroupCacheFriendlySetup(
    btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
    btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* debugDrawer) {
    // Bullet picks its row steps here when the solver mode changes; ours replace them.
    const btScalar r = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    m_resolveSingleConstraintRowGeneric = SolveRow;
    m_resolveSingleConstraintRowLowerLimit = SolveRowAboveLowerLimit;
    return r;
}

btScalar ConstraintSolver::solveSingleIteration(int iteration, btCollisionObject** bodies,
                                                int numBodies, btPersistentManifold** manifolds,
                                                int numManifolds, btTypedConstraint** constraints,
                                                int numConstraints, const btContactSolverInfo& info,
                                                btIDebugDraw* debugDrawer) {
    // Shuffled or interleaved passes are Bullet's own.
    if (info.m_solverMode &
        (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS))
        return btSequentialImpulseConstraintSolver::solveSingleIteration(
            iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints,
            info, debugDrawer);
    btScalar residual = 0;
    auto body = [this](int id) -> btSolverBody& { return m_tmpSolverBodyPool[id]; };

    // Joint rows first.
    for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); ++j) {
        btSolverConstraint& c =
            m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
        if (iteration < c.m_overrideNumSolverIterations)
            KeepResidual(residual,
                         Solve<true>(body(c.m_solverBodyIdA), body(c.m_solverBodyIdB), c));
    }
    if (iteration >= info.m_numIterations) return residual;

    // Joints that solve themselves (Bullet's old way; its cone-twist joint never does).
    for (int j = 0; j < numConstraints; ++j) {
        btTypedConstraint& c = *constraints[j];
        if (!c.isEnabled() || c.getConstraintType() == CONETWIST_CONSTRAINT_TYPE) continue;
        btSolverBody& a = body(getOrInitSolverBody(c.getRigidBodyA(), info.m_timeStep));
        btSolverBody& b = body(getOrInitSolverBody(c.getRigidBodyB(), info.m_timeStep));
        c.solveConstraintObsolete(a, b, info.m_timeStep);
    }

    // Then every contact, then friction bounded by what its contact pushes now.
    for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); ++j) {
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        KeepResidual(residual, Solve<false>(body(c.m_solverBodyIdA), body(c.m_solverBodyIdB), c));
    }
    for (int j = 0; j < m_tmpSolverContactFrictionConstraintPool.size(); ++j) {
        btSolverConstraint& c =
            m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        const btScalar pushed =
            m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (!(pushed > btScalar(0))) continue;
        c.m_lowerLimit = -(c.m_friction * pushed);
        c.m_upperLimit = c.m_friction * pushed;
        KeepResidual(residual, Solve<true>(body(c.m_solverBodyIdA), body(c.m_solverBodyIdB), c));
    }
    for (int j = 0; j < m_tmpSolverContactRollingFrictionConstraintPool.size(); ++j) {
        btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
        const btScalar pushed =
            m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (!(pushed > btScalar(0))) continue;
        btScalar most = c.m_friction * pushed;
        if (most > c.m_friction) most = c.m_friction;
        c.m_lowerLimit = -most;
        c.m_upperLimit = most;
        KeepResidual(residual, Solve<true>(body(c.m_solverBodyIdA), body(c.m_solverBodyIdB), c));
    }
    return residual;
}

}  // namespace engine::physics_detail
