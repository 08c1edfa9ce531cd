#pragma once
// Bullet's cone-twist joint, which works out its swing and twist angles once per step instead of
// twice. Bullet's solver asks a joint how many rows it needs (getInfo1, which needs the angles)
// and then for the rows (getInfo2, which works the angles out again from the same poses): the
// rows here are filled from the angles getInfo1 left, with the same operations in the same
// order, so the rows are the same bit for bit.

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

class ConeTwistJoint final : public btConeTwistConstraint {
  public:
    using btConeTwistConstraint::btConeTwistConstraint;

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;

  private:
    // getInfo1 has just worked out the angles and nothing has moved since: Bullet's solver asks
    // for every joint's row count, then for every joint's rows, between its body updates.
    bool anglesCurrent_ = false;
};

}  // namespace engine::physics_detail
