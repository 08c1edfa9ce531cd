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

template <bool kUpperLimit>
btScalar Solve(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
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

}  // namespace engine::physics_detail
