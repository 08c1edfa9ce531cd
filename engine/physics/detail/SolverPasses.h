#pragma once
// The solver's passes over the rows of one solver call. The bodies' speed changes are copied side
// by side, and each row gets a small record beside it that points straight at its two bodies,
// carries their linear share of an impulse (Bullet multiplies it out again for every row at
// every pass) and the inverse of the row's effective mass in double (Bullet divides at every
// row of every pass). The passes do Bullet's operations on the same numbers in Bullet's order,
// so the impulses (kept in Bullet's rows) and the speed changes given back are the same bit for
// bit.

#include <btBulletDynamicsCommon.h>
#include <emmintrin.h>

#include <vector>

namespace engine::physics_detail {

// Bullet's limits on a row's summed impulse: stores the row's new sum (a mutable member) and
// returns what this step adds, `delta` cut short where the sum would leave the limits (the upper
// one only where the row has one).
template <bool kUpperLimit>
[[gnu::always_inline]] inline float ClampRowImpulse(const btSolverConstraint& c, float applied,
                                                    float delta) {
    const float sum = applied + delta;
    if (sum < c.m_lowerLimit) {
        c.m_appliedImpulse = c.m_lowerLimit;
        return c.m_lowerLimit - applied;
    }
    if (kUpperLimit && sum > c.m_upperLimit) {
        c.m_appliedImpulse = c.m_upperLimit;
        return c.m_upperLimit - applied;
    }
    c.m_appliedImpulse = sum;
    return delta;
}

class SolverPasses {
  public:
    // The solver call's bodies and rows, as Bullet's solver keeps them.
    struct Pools {
        btAlignedObjectArray<btSolverBody>& bodies;
        btConstraintArray& joints;
        btConstraintArray& contacts;
        btConstraintArray& friction;
        btConstraintArray& rolling;
        const btAlignedObjectArray<int>& jointOrder;
        const btAlignedObjectArray<int>& contactOrder;
        const btAlignedObjectArray<int>& frictionOrder;
    };

    // Copies the bodies and makes the rows' records. False, with nothing taken, when a pass would
    // not visit the rows in the order they are stored (Bullet's shuffled passes).
    bool Take(const Pools& pools);
    // One pass over every row, as Bullet's solveSingleIteration without shuffling: the joint
    // rows (those still solved at this pass), then, while `iteration` is below `iterations`,
    // the contacts, the friction each bounded by what its contact pushes now, and the rolling
    // friction. Returns the largest squared residual, as Bullet keeps it.
    btScalar Pass(int iteration, int iterations);
    // Writes the speed changes back where they were taken from.
    void Give(const Pools& pools) const;

  private:
    struct alignas(16) Body {
        __m128 linear, angular;  // the speed changes so far in this step
        __m128 linearFactor, angularFactor;
        bool moves;  // Bullet gives impulses only to bodies it has an original body for
    };
    struct alignas(16) Row {
        __m128 linear1, linear2;  // what an impulse does to each body's speed
        btSolverConstraint* c;
        Body* a;
        Body* b;
        double inverseJacobian;  // 1 / m_jacDiagABInv, as Bullet works it out for a residual
    };

    // Records of one kind of row. The storage only grows: records are set whole before use.
    struct Rows {
        std::vector<Row> storage;
        int count = 0;
        Row* begin() { return storage.data(); }
        Row* end() { return storage.data() + count; }
    };

    void TakeRows(btConstraintArray& from, const btAlignedObjectArray<btSolverBody>& bodies,
                  Rows& to);
    template <bool kUpperLimit>
    static btScalar Solve(Row& r);

    std::vector<Body> bodies_;
    Rows joints_, contacts_, friction_, rolling_;
};

}  // namespace engine::physics_detail
