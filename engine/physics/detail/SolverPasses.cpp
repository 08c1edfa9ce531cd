/*
 * Runs the iterations of Bullet's sequential impulse solver over its own compact copies of the
 * bodies, in SSE registers. Take copies the velocity changes and prepares the rows, Pass then
 * solves joints, contacts, friction and rolling friction in that order, and Give writes the
 * velocity changes back. The rows keep pointers into Bullet's constraint pools and into bodies_,
 * so neither may be reallocated between Take and the last Pass. The order of the arithmetic
 * follows Bullet's scalar code, since regrouping float sums would change the rounding.
 */
#include "engine/physics/detail/SolverPasses.h"

namespace engine::physics_detail {
namespace {

// x, y and z of a vector of Bullet's; w is left 0 so that it stays out of every product.
__m128 Xyz(const btVector3& v) {
    return _mm_and_ps(_mm_loadu_ps(v.m_floats), _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
}

// Leaves the w of Bullet's vector as it was.
void PutXyz(btVector3& v, __m128 x) {
    alignas(16) float f[4];
    _mm_store_ps(f, x);
    v.m_floats[0] = f[0];
    v.m_floats[1] = f[1];
    v.m_floats[2] = f[2];
}

// True when the first `size` entries are 0, 1, 2 and so on, so that walking the pool from front to
// back visits the rows in the order Bullet would.
bool InOrder(const btAlignedObjectArray<int>& order, int size) {
    if (order.size() < size) return false;
    for (int i = 0; i < size; ++i)
        if (order[i] != i) return false;
    return true;
}

// The largest squared residual, as Bullet's btMax keeps it (a NaN replaces what came before).
void KeepResidual(btScalar& largest, btScalar residual) {
    const btScalar square = residual * residual;
    // The comparison is also false when `largest` is NaN, so the next square replaces it.
    largest = largest > square ? largest : square;
}

}  // namespace

void SolverPasses::TakeRows(btConstraintArray& from,
                            const btAlignedObjectArray<btSolverBody>& bodies, Rows& to) {
    to.count = from.size();
    // The storage only grows, so it may hold stale rows past `count`.
    if (to.storage.size() < static_cast<std::size_t>(to.count)) to.storage.resize(to.count);
    for (int i = 0; i < to.count; ++i) {
        btSolverConstraint& c = from[i];
        Row& r = to.storage[i];
        // Bullet's internalApplyImpulse is handed normal * the body's inverse mass.
        r.linear1 = _mm_mul_ps(Xyz(c.m_contactNormal1),
                               Xyz(bodies[c.m_solverBodyIdA].internalGetInvMass()));
        r.linear2 = _mm_mul_ps(Xyz(c.m_contactNormal2),
                               Xyz(bodies[c.m_solverBodyIdB].internalGetInvMass()));
        r.c = &c;
        r.a = &bodies_[c.m_solverBodyIdA];
        r.b = &bodies_[c.m_solverBodyIdB];
        // Worked out once per row in double, because Solve multiplies by it in every pass to get
        // the residual.
        r.inverseJacobian = 1.0 / static_cast<double>(c.m_jacDiagABInv);
    }
}

bool SolverPasses::Take(const Pools& pools) {
    // Tested before anything is copied: on false the members are as they were, and Give must not
    // follow. A shuffled order is refused because Pass walks the pools by index.
    if (!InOrder(pools.jointOrder, pools.joints.size()) ||
        !InOrder(pools.contactOrder, pools.contacts.size()) ||
        !InOrder(pools.frictionOrder, pools.friction.size()))
        return false;
    // Must come before TakeRows, which stores pointers into bodies_; a later resize would leave
    // them dangling.
    if (bodies_.size() < static_cast<std::size_t>(pools.bodies.size()))
        bodies_.resize(pools.bodies.size());
    for (int i = 0; i < pools.bodies.size(); ++i) {
        btSolverBody& s = pools.bodies[i];
        Body& b = bodies_[i];
        b.linear = Xyz(s.internalGetDeltaLinearVelocity());
        b.angular = Xyz(s.internalGetDeltaAngularVelocity());
        b.linearFactor = Xyz(s.m_linearFactor);
        b.angularFactor = Xyz(s.m_angularFactor);
        // Bullet gives fixed solver bodies no original body; Solve leaves their velocity changes
        // alone.
        b.moves = s.m_originalBody != nullptr;
    }
    TakeRows(pools.joints, pools.bodies, joints_);
    TakeRows(pools.contacts, pools.bodies, contacts_);
    TakeRows(pools.friction, pools.bodies, friction_);
    TakeRows(pools.rolling, pools.bodies, rolling_);
    return true;
}

// Only the velocity changes need to go back: the limits set in Pass are written straight into
// Bullet's rows through Row::c.
void SolverPasses::Give(const Pools& pools) const {
    for (int i = 0; i < pools.bodies.size(); ++i) {
        btSolverBody& s = pools.bodies[i];
        PutXyz(s.internalGetDeltaLinearVelocity(), bodies_[i].linear);
        PutXyz(s.internalGetDeltaAngularVelocity(), bodies_[i].angular);
    }
}

// Bullet's row step (btSequentialImpulseConstraintSolver's scalar reference): the dot products
// as (x + y) + z, linear + angular, each body's part taken off separately; the impulse applied
// as ((normal * inverse mass) * impulse) * linear factor and angular * (impulse * angular
// factor); the residual in double.
template <bool kUpperLimit>
[[gnu::always_inline]] inline btScalar SolverPasses::Solve(Row& r) {
    btSolverConstraint& c = *r.c;
    Body& a = *r.a;
    Body& b = *r.b;
    const float applied = c.m_appliedImpulse;
    float delta = c.m_rhs - applied * c.m_cfm;
    // Bullet's rows lie on 16 bytes; their w lanes stay out of the sums below.
    const __m128 p0 = _mm_mul_ps(_mm_load_ps(c.m_contactNormal1.m_floats), a.linear);
    const __m128 p1 = _mm_mul_ps(_mm_load_ps(c.m_relpos1CrossNormal.m_floats), a.angular);
    const __m128 p2 = _mm_mul_ps(_mm_load_ps(c.m_contactNormal2.m_floats), b.linear);
    const __m128 p3 = _mm_mul_ps(_mm_load_ps(c.m_relpos2CrossNormal.m_floats), b.angular);
    // Transposed: x, y and z of the four products, one vector each.
    const __m128 t0 = _mm_unpacklo_ps(p0, p1), t1 = _mm_unpacklo_ps(p2, p3);
    const __m128 t2 = _mm_unpackhi_ps(p0, p1), t3 = _mm_unpackhi_ps(p2, p3);
    // Lanes of `dots`: a's linear, a's angular, b's linear, b's angular. Adding the copy with
    // swapped neighbours puts a's whole speed in lane 0 and b's in lane 2.
    const __m128 dots =
        _mm_add_ps(_mm_add_ps(_mm_movelh_ps(t0, t1), _mm_movehl_ps(t1, t0)), _mm_movelh_ps(t2, t3));
    const __m128 speeds = _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));
    // Two subtractions, not one of the summed speeds, which could round differently.
    delta -= _mm_cvtss_f32(speeds) * c.m_jacDiagABInv;
    delta -= _mm_cvtss_f32(_mm_movehl_ps(speeds, speeds)) * c.m_jacDiagABInv;
    // Has to come before the impulse is applied, so that the bodies receive only what the row's
    // limits let through.
    delta = ClampRowImpulse<kUpperLimit>(c, applied, delta);
    const __m128 impulse = _mm_set1_ps(delta);
    if (a.moves) {
        a.linear = _mm_add_ps(a.linear, _mm_mul_ps(_mm_mul_ps(r.linear1, impulse), a.linearFactor));
        a.angular = _mm_add_ps(a.angular, _mm_mul_ps(_mm_load_ps(c.m_angularComponentA.m_floats),
                                                     _mm_mul_ps(impulse, a.angularFactor)));
    }
    if (b.moves) {
        b.linear = _mm_add_ps(b.linear, _mm_mul_ps(_mm_mul_ps(r.linear2, impulse), b.linearFactor));
        b.angular = _mm_add_ps(b.angular, _mm_mul_ps(_mm_load_ps(c.m_angularComponentB.m_floats),
                                                     _mm_mul_ps(impulse, b.angularFactor)));
    }
    return static_cast<btScalar>(static_cast<double>(delta) * r.inverseJacobian);
}

// One iteration over all the rows; returns the largest squared residual among those solved, or 0
// if there were none.
btScalar SolverPasses::Pass(int iteration, int iterations) {
    btScalar residual = 0;
    // A joint may ask for its own number of iterations. With 10 for the solver and 20 for one
    // joint, passes 10 to 19 solve that joint alone and return before the contacts.
    for (Row& r : joints_)
        if (iteration < r.c->m_overrideNumSolverIterations) KeepResidual(residual, Solve<true>(r));
    if (iteration >= iterations) return residual;
    for (Row& r : contacts_) KeepResidual(residual, Solve<false>(r));
    for (Row& r : friction_) {
        btSolverConstraint& c = *r.c;
        // m_frictionIndex is the contact's place in its pool, and TakeRows keeps that numbering.
        // The contacts must be solved first, as their impulse bounds the friction: a push of 10
        // with friction 0.5 allows -5 to 5.
        const btScalar pushed = contacts_.storage[c.m_frictionIndex].c->m_appliedImpulse;
        // Without a push there is nothing to rub against: the row is skipped and keeps its old
        // limits. Written this way round, the test skips a NaN too.
        if (!(pushed > btScalar(0))) continue;
        c.m_lowerLimit = -(c.m_friction * pushed);
        c.m_upperLimit = c.m_friction * pushed;
        KeepResidual(residual, Solve<true>(r));
    }
    for (Row& r : rolling_) {
        btSolverConstraint& c = *r.c;
        const btScalar pushed = contacts_.storage[c.m_frictionIndex].c->m_appliedImpulse;
        if (!(pushed > btScalar(0))) continue;
        btScalar most = c.m_friction * pushed;
        // Rolling friction is capped at the coefficient itself, however hard the push: with 0.1, a
        // push of 0.5 allows 0.05, but a push of 4 allows 0.1 and not 0.4.
        if (most > c.m_friction) most = c.m_friction;
        c.m_lowerLimit = -most;
        c.m_upperLimit = most;
        KeepResidual(residual, Solve<true>(r));
    }
    return residual;
}

}  // namespace engine::physics_detail
