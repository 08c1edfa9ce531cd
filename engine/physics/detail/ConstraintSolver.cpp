/*
 * Runs Bullet's sequential impulse solver with its own SSE row arithmetic, keeping Bullet's order
 * of additions because another order would round differently. Setup installs the row functions,
 * and convertJoints counts, lays out and finishes the joint rows. The iterations then hand
 * Bullet's pools to passes_, run the passes there and give the pools back. Where the solver mode
 * or a joint rules that out, or the pools are not taken, Bullet's loop runs instead and calls
 * solveSingleIteration for each pass. Rows affect one another through the bodies' delta
 * velocities, so their order is part of the result.
 */
#include "engine/physics/detail/ConstraintSolver.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace engine::physics_detail {
namespace {

// The unaligned load accepts any address. It also brings in the unused fourth float, which callers
// must drop or mask.
__m128 Load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
}

// x + y + z of four vectors, added as Bullet adds a dot product: (x + y) + z. One lane each.
__m128 SumXyz4(__m128 p0, __m128 p1, __m128 p2, __m128 p3) {
    // Transposed: x, y and z of the four, one vector each.
    const __m128 t0 = _mm_unpacklo_ps(p0, p1), t1 = _mm_unpacklo_ps(p2, p3);
    const __m128 t2 = _mm_unpackhi_ps(p0, p1), t3 = _mm_unpackhi_ps(p2, p3);
    // After the unpacking, t0 holds x0 x1 y0 y1 and t1 holds x2 x3 y2 y3. movehl puts the upper
    // half of its second argument first, which is why t0 comes second for y.
    const __m128 x = _mm_movelh_ps(t0, t1), y = _mm_movehl_ps(t1, t0), z = _mm_movelh_ps(t2, t3);
    return _mm_add_ps(_mm_add_ps(x, y), z);
}

// How fast each body breaks the row's constraint with what it gained so far in this step
// (lanes 0 and 2 of the result), added as Bullet's scalar code adds: the dot products as
// (x + y) + z, then linear + angular.
__m128 RowSpeeds(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c) {
    const __m128 dots =
        SumXyz4(_mm_mul_ps(Load(c.m_contactNormal1), Load(a.m_deltaLinearVelocity)),
                _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity)),
                _mm_mul_ps(Load(c.m_contactNormal2), Load(b.m_deltaLinearVelocity)),
                _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity)));
    // The lanes of dots are A linear, A angular, B linear, B angular. The shuffle swaps
    // neighbours, so dots of (1, 2, 3, 4) become (3, 3, 7, 7): A's speed is in lane 0 and B's in
    // lane 2.
    return _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));
}

__m128 XyzMask() {
    // _mm_set_epi32 takes the highest lane first, so the 0 clears w and the three -1 values keep
    // x, y and z.
    return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
}

// Adds `add` to x, y and z of `v`, leaving w as it was.
void AddXyz(btVector3& v, __m128 add) {
    _mm_storeu_ps(v.m_floats, _mm_add_ps(Load(v), _mm_and_ps(add, XyzMask())));
}

// A 3x3 matrix by columns, for products that come out as Bullet's row-by-row dot products.
struct Columns {
    __m128 c0, c1, c2;
    explicit Columns(const btMatrix3x3& m) {
        // The zero fourth row takes the place of the matrix rows' padding, so lane 3 of each
        // column is 0 and whatever the padding held never enters a product.
        const __m128 r0 = Load(m[0]), r1 = Load(m[1]), r2 = Load(m[2]), r3 = _mm_setzero_ps();
        const __m128 t0 = _mm_unpacklo_ps(r0, r1), t1 = _mm_unpacklo_ps(r2, r3);
        const __m128 t2 = _mm_unpackhi_ps(r0, r1), t3 = _mm_unpackhi_ps(r2, r3);
        c0 = _mm_movelh_ps(t0, t1);
        c1 = _mm_movehl_ps(t1, t0);
        c2 = _mm_movelh_ps(t2, t3);
    }
    // m * v: lane i is (m[i][0] v.x + m[i][1] v.y) + m[i][2] v.z.
    __m128 Times(__m128 v) const {
        const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z));
    }
};

// What a joint row needs of one of its bodies.
struct RowBody {
    // Built once per body of a joint and shared by all of that joint's rows, since neither the
    // inertia nor the starting speeds change while the rows are set up.
    Columns invInertia;
    __m128 angularFactor, invMass, velocity, spin;
    RowBody(const btRigidBody& rb, const btSolverBody& sb)
        : invInertia(rb.getInvInertiaTensorWorld()),
          angularFactor(Load(rb.getAngularFactor())),
          invMass(_mm_set1_ps(rb.getInvMass())),
          velocity(Load(rb.getLinearVelocity())),
          spin(Load(rb.getAngularVelocity())) {
        // Impulses from outside the solver (gravity, forces) count in the row's speed.
        if (sb.m_originalBody) {
            // A solver body without an original body stands for something the solver does not
            // move, so it has no outside impulses to add.
            velocity = _mm_add_ps(velocity, Load(sb.m_externalForceImpulse));
            spin = _mm_add_ps(spin, Load(sb.m_externalTorqueImpulse));
        }
    }
};

// Bullet's finishing of one joint row from the Jacobian the joint gave: the bodies' answers to
// it, the inverse effective mass, and the impulse that removes the speed and error along it.
void FinishJointRow(btSolverConstraint& r, const btTypedConstraint& joint, const RowBody& a,
                    const RowBody& b, btScalar damping) {
    // Caps the row at the joint's breaking impulse in both directions: with a threshold of 5,
    // infinite limits become -5 and 5, while limits already tighter stay as they are.
    const btScalar breaking = joint.getBreakingImpulseThreshold();
    if (r.m_upperLimit >= breaking) r.m_upperLimit = breaking;
    if (r.m_lowerLimit <= -breaking) r.m_lowerLimit = -breaking;
    // A joint row has no contact point, so Bullet uses this pointer for the joint and reads it
    // back after solving to find where the applied impulse belongs.
    r.m_originalContactPoint = const_cast<btTypedConstraint*>(&joint);
    const __m128 n1 = Load(r.m_contactNormal1), t1 = Load(r.m_relpos1CrossNormal);
    const __m128 n2 = Load(r.m_contactNormal2), t2 = Load(r.m_relpos2CrossNormal);
    // Kept without the angular factor, because the effective mass below uses the plain products;
    // only the stored angular components are multiplied by the factor.
    const __m128 turnA = a.invInertia.Times(t1), turnB = b.invInertia.Times(t2);
    _mm_storeu_ps(r.m_angularComponentA.m_floats,
                  _mm_and_ps(_mm_mul_ps(turnA, a.angularFactor), XyzMask()));
    _mm_storeu_ps(r.m_angularComponentB.m_floats,
                  _mm_and_ps(_mm_mul_ps(turnB, b.angularFactor), XyzMask()));
    alignas(16) float d[4];
    _mm_store_ps(d, SumXyz4(_mm_mul_ps(_mm_mul_ps(n1, a.invMass), n1), _mm_mul_ps(turnA, t1),
                            _mm_mul_ps(_mm_mul_ps(n2, b.invMass), n2), _mm_mul_ps(turnB, t2)));
    // Added one at a time, left to right, unlike the speeds further down, which are summed per
    // body first. Two bodies of mass 1 and 2 on a purely linear row with unit normals give 1 + 0 +
    // 0.5 + 0 = 1.5.
    btScalar sum = d[0];
    sum += d[1];
    sum += d[2];
    sum += d[3];
    // A row that can move neither body has a sum near 0. Its inverse is set to 0 rather than
    // dividing, which also makes its target impulse 0.
    r.m_jacDiagABInv = btFabs(sum) > SIMD_EPSILON ? 1.f / sum : 0.f;
    _mm_store_ps(d, SumXyz4(_mm_mul_ps(n1, a.velocity), _mm_mul_ps(t1, a.spin),
                            _mm_mul_ps(n2, b.velocity), _mm_mul_ps(t2, b.spin)));
    const btScalar speed = (d[0] + d[1]) + (d[2] + d[3]);
    const btScalar speedError = 0.f - speed * damping;
    // m_rhs arrives as a speed from getInfo2 and leaves as an impulse, so a row may be finished
    // only once. With an error speed of 0.12, a present speed of 0.5, damping 1 and an inverse
    // mass of 2, it becomes 0.24 - 1 = -0.76.
    const btScalar errorImpulse = r.m_rhs * r.m_jacDiagABInv;
    r.m_rhs = errorImpulse + speedError * r.m_jacDiagABInv;
    r.m_appliedImpulse = 0.f;
}

// btSolverBody::internalApplyImpulse.
void Apply(btSolverBody& body, const btVector3& normal, const btVector3& angular, float impulse) {
    // Leaves the deltas of an immovable body at zero, so rows that share it do not see each other
    // through it.
    if (!body.m_originalBody) return;
    const __m128 i = _mm_set1_ps(impulse);
    const __m128 linear = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Load(normal), Load(body.m_invMass)), i),
                                     Load(body.m_linearFactor));
    // The linear part is scaled by the inverse mass here, but the angular vector already contains
    // the inverse inertia, so only the impulse and the angular factor are multiplied in.
    AddXyz(body.m_deltaLinearVelocity, linear);
    AddXyz(body.m_deltaAngularVelocity,
           _mm_mul_ps(Load(angular), _mm_mul_ps(i, Load(body.m_angularFactor))));
}

// Inlined into the passes: a call per row costs a tenth of the row.
template <bool kUpperLimit>
[[gnu::always_inline]] inline btScalar Solve(btSolverBody& a, btSolverBody& b,
                                             const btSolverConstraint& c) {
    // The impulse still missing is the target, less the softness term, less what both bodies have
    // already gained along the row. With a target of 1, no softness, gains of 0.25 each and an
    // inverse mass of 2, it is 1 - 0.5 - 0.5 = 0 and the row is satisfied. The clamped result goes
    // into the bodies at once, so the next row already works with it.
    const float applied = c.m_appliedImpulse;
    float delta = c.m_rhs - applied * c.m_cfm;
    const __m128 speeds = RowSpeeds(a, b, c);
    delta -= _mm_cvtss_f32(speeds) * c.m_jacDiagABInv;
    // movehl brings lane 2, body B's speed, down to lane 0. It is subtracted on its own, not added
    // to A's first, to keep the rounding.
    delta -= _mm_cvtss_f32(_mm_movehl_ps(speeds, speeds)) * c.m_jacDiagABInv;
    delta = ClampRowImpulse<kUpperLimit>(c, applied, delta);
    Apply(a, c.m_contactNormal1, c.m_angularComponentA, delta);
    Apply(b, c.m_contactNormal2, c.m_angularComponentB, delta);
    // Bullet works this out in double.
    return static_cast<btScalar>(static_cast<double>(delta) *
                                 (1.0 / static_cast<double>(c.m_jacDiagABInv)));
}

// How far a row was from solved, as Bullet's passes keep it: the largest square.
void KeepResidual(btScalar& largest, btScalar residual) {
    // Squaring drops the sign, so the threshold it is later compared with is a squared value too.
    largest = btMax(largest, residual * residual);
}

}  // namespace

// A plain function around the inlined template, because Bullet stores its row steps as function
// pointers.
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
    // Must come after the base call, which could otherwise put its own choice back.
    m_resolveSingleConstraintRowGeneric = SolveRow;
    m_resolveSingleConstraintRowLowerLimit = SolveRowAboveLowerLimit;
    return r;
}

void ConstraintSolver::convertJoints(btTypedConstraint** constraints, int numConstraints,
                                     const btContactSolverInfo& info) {
    for (int j = 0; j < numConstraints; ++j) {
        constraints[j]->buildJacobian();
        constraints[j]->internalSetAppliedImpulse(0.0f);
    }
    int rows = 0;
    // The rows are counted over all joints before the pool is sized, so it is sized once and
    // pointers into it stay valid while the rows are filled. It also means every getInfo1 call
    // comes before the first getInfo2 call, the order ConeTwistJoint depends on.
    m_tmpConstraintSizesPool.resizeNoInitialize(numConstraints);
    for (int i = 0; i < numConstraints; ++i) {
        btTypedConstraint::btConstraintInfo1& count = m_tmpConstraintSizesPool[i];
        // Cleared for disabled joints as well, so a force reported in an earlier step does not
        // linger.
        if (btJointFeedback* fb = constraints[i]->getJointFeedback()) {
            fb->m_appliedForceBodyA.setZero();
            fb->m_appliedTorqueBodyA.setZero();
            fb->m_appliedForceBodyB.setZero();
            fb->m_appliedTorqueBodyB.setZero();
        }
        if (constraints[i]->isEnabled()) {
            constraints[i]->getInfo1(&count);
        } else {
            // Without rows the joint is passed over in the loop below, and its bodies are not
            // looked up on its account.
            count.m_numConstraintRows = 0;
            count.nub = 0;
        }
        rows += count.m_numConstraintRows;
    }
    m_tmpSolverNonContactConstraintPool.resizeNoInitialize(rows);
    // Running offset into the pool: joints with 6, 0 and 4 rows start at 0, 6 and 6, and the pool
    // holds 10.
    int row = 0;
    for (int i = 0; i < numConstraints; ++i) {
        const int count = m_tmpConstraintSizesPool[i].m_numConstraintRows;
        if (count) {
            btTypedConstraint& joint = *constraints[i];
            const int a = SolverBodyOf(joint.getRigidBodyA(), info.m_timeStep);
            const int b = SolverBodyOf(joint.getRigidBodyB(), info.m_timeStep);
            SetUpJointRows(&m_tmpSolverNonContactConstraintPool[row], joint, count, a, b, info);
        }
        row += count;
    }
}

void ConstraintSolver::SetUpJointRows(btSolverConstraint* rows, btTypedConstraint& joint, int count,
                                      int bodyA, int bodyB, const btContactSolverInfo& info) {
    // An override above 0 replaces the world's pass count for this joint, even when it is smaller.
    // The maximum is kept so that the loop runs long enough: with 10 world passes and an override
    // of 20 there are 20 passes.
    const int passes = joint.getOverrideNumSolverIterations() > 0
                           ? joint.getOverrideNumSolverIterations()
                           : info.m_numIterations;
    m_maxOverrideNumSolverIterations = std::max(m_maxOverrideNumSolverIterations, passes);
    for (int j = 0; j < count; ++j) {
        btSolverConstraint& r = rows[j];
        // Joints write only the parts of a row they use, such as the ones on the diagonal of the
        // anchor rows, so everything else must start at zero. The limits are then opened fully,
        // leaving a joint to set only those it needs.
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        r.m_lowerLimit = -SIMD_INFINITY;
        r.m_upperLimit = SIMD_INFINITY;
        r.m_solverBodyIdA = bodyA;
        r.m_solverBodyIdB = bodyB;
        r.m_overrideNumSolverIterations = passes;
    }
    btTypedConstraint::btConstraintInfo2 info2;
    info2.fps = 1.f / info.m_timeStep;
    info2.erp = info.m_erp;
    // These pointers name fields of the first row, and the joint reaches the later ones by
    // stepping rowskip scalars. The rows must therefore lie next to each other in the pool; a
    // 160-byte row of 4-byte scalars would give a step of 40.
    info2.m_J1linearAxis = rows->m_contactNormal1;
    info2.m_J1angularAxis = rows->m_relpos1CrossNormal;
    info2.m_J2linearAxis = rows->m_contactNormal2;
    info2.m_J2angularAxis = rows->m_relpos2CrossNormal;
    info2.rowskip = sizeof(btSolverConstraint) / sizeof(btScalar);
    // The joint's error speed is written straight into m_rhs, where FinishJointRow picks it up.
    info2.m_constraintError = &rows->m_rhs;
    // As in Bullet, only the first row starts from the world's constraint force mixing.
    rows->m_cfm = info.m_globalCfm;
    info2.m_damping = info.m_damping;
    info2.cfm = &rows->m_cfm;
    info2.m_lowerLimit = &rows->m_lowerLimit;
    info2.m_upperLimit = &rows->m_upperLimit;
    info2.m_numIterations = info.m_numIterations;
    // Must run before FinishJointRow, which needs the axes, limits and error written here. The
    // damping is read back from info2 afterwards, so a value changed by the joint counts.
    joint.getInfo2(&info2);
    const RowBody a(joint.getRigidBodyA(), m_tmpSolverBodyPool[bodyA]);
    const RowBody b(joint.getRigidBodyB(), m_tmpSolverBodyPool[bodyB]);
    for (int j = 0; j < count; ++j) FinishJointRow(rows[j], joint, a, b, info2.m_damping);
}

bool ConstraintSolver::PassesAreOurs(btTypedConstraint** constraints, int numConstraints,
                                     const btContactSolverInfo& info) {
    // Both modes change the order of rows within a pass, which passes_ is not used for.
    if (info.m_solverMode &
        (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS))
        return false;
    // Bullet's old way of solving a joint is a step of the joint's own in every pass (a no-op
    // for the cone-twist joint only).
    for (int j = 0; j < numConstraints; ++j)
        if (constraints[j]->isEnabled() &&
            constraints[j]->getConstraintType() != CONETWIST_CONSTRAINT_TYPE)
            return false;
    return true;
}

// Bullet's solveGroupCacheFriendlyIterations, its passes run on SolverPasses.
btScalar ConstraintSolver::solveGroupCacheFriendlyIterations(
    btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
    btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* debugDrawer) {
    const SolverPasses::Pools pools{m_tmpSolverBodyPool,
                                    m_tmpSolverNonContactConstraintPool,
                                    m_tmpSolverContactConstraintPool,
                                    m_tmpSolverContactFrictionConstraintPool,
                                    m_tmpSolverContactRollingFrictionConstraintPool,
                                    m_orderNonContactConstraintPool,
                                    m_orderTmpConstraintPool,
                                    m_orderFrictionConstraintPool};
    // Take is tried only when the passes fit, so on this way out there is nothing to give back.
    // Once it has succeeded, Give has to be reached, which is why the loop below leaves by break
    // and not by return.
    if (!PassesAreOurs(constraints, numConstraints, info) || !passes_.Take(pools))
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
            debugDrawer);
    // Penetration is pushed out first, on speeds of its own.
    solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifolds, numManifolds,
                                                  constraints, numConstraints, info, debugDrawer);
    const int passes = std::max(m_maxOverrideNumSolverIterations, info.m_numIterations);
    for (int pass = 0; pass < passes; ++pass) {
        m_leastSquaresResidual = passes_.Pass(pass, info.m_numIterations);
        // Ends early once the largest squared residual is down to the threshold. The second test
        // makes the last permitted pass fill in the statistics too, with pass + 1 because passes
        // count from 0.
        if (m_leastSquaresResidual <= info.m_leastSquaresResidualThreshold || pass >= passes - 1) {
            m_analyticsData.m_numSolverCalls++;
            m_analyticsData.m_numIterationsUsed = pass + 1;
            m_analyticsData.m_islandId = numBodies > 0 ? bodies[0]->getCompanionId() : -2;
            m_analyticsData.m_numBodies = numBodies;
            m_analyticsData.m_numContactManifolds = numManifolds;
            m_analyticsData.m_remainingLeastSquaresResidual = m_leastSquaresResidual;
            break;
        }
    }
    // Hands the solved state back before Bullet's finishing stage reads the pools.
    passes_.Give(pools);
    return 0.f;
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
        // The rows stay where they were built, and the order array decides which is solved next.
        btSolverConstraint& c =
            m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
        // Each joint row stops after its own number of passes, even while others go on.
        if (iteration < c.m_overrideNumSolverIterations)
            KeepResidual(residual,
                         Solve<true>(body(c.m_solverBodyIdA), body(c.m_solverBodyIdB), c));
    }
    // Passes beyond the world's count exist only for joints that asked for more, so contacts and
    // friction are left out of them.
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
        // Contacts are clamped from below only: they may push the bodies apart by any amount but
        // are held to their lower limit.
        KeepResidual(residual, Solve<false>(body(c.m_solverBodyIdA), body(c.m_solverBodyIdB), c));
    }
    for (int j = 0; j < m_tmpSolverContactFrictionConstraintPool.size(); ++j) {
        btSolverConstraint& c =
            m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        // Uses the contact's impulse as this pass has just left it, so the contact loop has to
        // come first.
        const btScalar pushed =
            m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        // Without pressure there is nothing to rub against and the row is skipped with its old
        // limits; written this way, the test skips a NaN as well.
        if (!(pushed > btScalar(0))) continue;
        // With friction 0.5 and a push of 4 the row may reach a total between -2 and 2, and the
        // range is renewed in each pass as the push changes.
        c.m_lowerLimit = -(c.m_friction * pushed);
        c.m_upperLimit = c.m_friction * pushed;
        KeepResidual(residual, Solve<true>(body(c.m_solverBodyIdA), body(c.m_solverBodyIdB), c));
    }
    for (int j = 0; j < m_tmpSolverContactRollingFrictionConstraintPool.size(); ++j) {
        // These rows are taken in pool order, with no order array.
        btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
        const btScalar pushed =
            m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (!(pushed > btScalar(0))) continue;
        btScalar most = c.m_friction * pushed;
        // The bound grows with the push only up to the coefficient itself: with 0.1, a push of 0.5
        // allows 0.05, but a push of 4 allows 0.1 and not 0.4.
        if (most > c.m_friction) most = c.m_friction;
        c.m_lowerLimit = -most;
        c.m_upperLimit = most;
        KeepResidual(residual, Solve<true>(body(c.m_solverBodyIdA), body(c.m_solverBodyIdB), c));
    }
    return residual;
}

}  // namespace engine::physics_detail
