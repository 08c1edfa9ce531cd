/*
 * Produces the solver rows of a cone-twist joint from the swing and twist state that getInfo1
 * leaves in the Bullet base class, whose private members are reached through pointers to members.
 * getInfo1 raises a flag when that state can be used, and getInfo2 spends it, handing over to
 * Bullet whenever the flag is down. The rows are three that pin the anchors, then swing, then
 * twist, and their number must match what getInfo1 reported.
 */
#include "engine/physics/detail/ConeTwistJoint.h"

#include <array>

#include "engine/physics/detail/PrivateMember.h"

namespace engine::physics_detail {
namespace private_member {

// Bullet keeps the limit state getInfo1 works out (the axes and how far past the limits the
// joint is) private, without getters.
template <typename T>
using ConeTwistMember = MemberTag<btConeTwistConstraint, T>;
struct ConeTwistSwingAxis : ConeTwistMember<btVector3> {
    friend Type MemberOf(ConeTwistSwingAxis);
};
struct ConeTwistTwistAxis : ConeTwistMember<btVector3> {
    friend Type MemberOf(ConeTwistTwistAxis);
};
struct ConeTwistSwingCorrection : ConeTwistMember<btScalar> {
    friend Type MemberOf(ConeTwistSwingCorrection);
};
struct ConeTwistTwistCorrection : ConeTwistMember<btScalar> {
    friend Type MemberOf(ConeTwistTwistCorrection);
};
// Access checks do not apply to the arguments of an explicit instantiation, which is what lets
// these lines name private members from outside the class.
template struct Expose<ConeTwistSwingAxis, &btConeTwistConstraint::m_swingAxis>;
template struct Expose<ConeTwistTwistAxis, &btConeTwistConstraint::m_twistAxis>;
template struct Expose<ConeTwistSwingCorrection, &btConeTwistConstraint::m_swingCorrection>;
template struct Expose<ConeTwistTwistCorrection, &btConeTwistConstraint::m_twistCorrection>;

}  // namespace private_member
namespace {

using private_member::ConeTwistSwingAxis;
using private_member::ConeTwistSwingCorrection;
using private_member::ConeTwistTwistAxis;
using private_member::ConeTwistTwistCorrection;

}  // namespace

void ConeTwistJoint::getInfo1(btConstraintInfo1* info) {
    // Bullet sets a joint's flags when the joint has been given softness or error settings of its
    // own. The rows filled in getInfo2 use only the solver's shared values, so such a joint is
    // left to Bullet.
    btConeTwistConstraint::getInfo1(info);
    // No rows: Bullet's old solver runs the joint itself.
    anglesCurrent_ = info->m_numConstraintRows > 0 && getFlags() == 0;
}

void ConeTwistJoint::getInfo2(btConstraintInfo2* info) {
    if (!anglesCurrent_) {
        btConeTwistConstraint::getInfo2(info);
        return;
    }
    anglesCurrent_ = false;
    const btTransform& ta = getRigidBodyA().getCenterOfMassTransform();
    const btTransform& tb = getRigidBodyB().getCenterOfMassTransform();
    const int skip = info->rowskip;

    // Three rows hold the anchors together: the pivot of B minus the pivot of A.
    for (int j = 0; j < 3; ++j) {
        // Row j gets a 1 in component j, so with a skip of 40 the elements 0, 41 and 82 are set.
        // The other elements are not written and must already be zero.
        info->m_J1linearAxis[j * skip + j] = 1;
        info->m_J2linearAxis[j * skip + j] = -1;
    }
    const btVector3 armA = ta.getBasis() * getFrameOffsetA().getOrigin();
    const btVector3 armB = tb.getBasis() * getFrameOffsetB().getOrigin();
    auto rows = [skip](btScalar* first) {
        return std::array<btVector3*, 3>{reinterpret_cast<btVector3*>(first),
                                         reinterpret_cast<btVector3*>(first + skip),
                                         reinterpret_cast<btVector3*>(first + 2 * skip)};
    };
    const auto a = rows(info->m_J1angularAxis), b = rows(info->m_J2angularAxis);
    (-armA).getSkewSymmetricMatrix(a[0], a[1], a[2]);
    armB.getSkewSymmetricMatrix(b[0], b[1], b[2]);
    const btScalar linearGain = info->fps * info->erp;
    for (int j = 0; j < 3; ++j) {
        const int r = j * skip;
        // At 60 steps a second and an erp of 0.2 the gain is 12, so anchors 0.01 apart ask for a
        // closing speed of 0.12.
        info->m_constraintError[r] =
            linearGain * (armB[j] + tb.getOrigin()[j] - armA[j] - ta.getOrigin()[j]);
        info->m_lowerLimit[r] = -SIMD_INFINITY;
        info->m_upperLimit[r] = SIMD_INFINITY;
    }

    // Then the limit rows getInfo1 counted: swing (two when the cone is closed), twist.
    btScalar* j1 = info->m_J1angularAxis;
    btScalar* j2 = info->m_J2angularAxis;
    auto setAxis = [&](int r, const btVector3& axis) {
        for (int k = 0; k < 3; ++k) {
            j1[r + k] = axis[k];
            j2[r + k] = -axis[k];
        }
    };
    const btScalar relax = getRelaxationFactor();
    const btScalar angularGain = info->fps * getBiasFactor();
    // Counts scalars, not rows, so it moves on by skip after each row.
    int r = 3 * skip;
    if (getSolveSwingLimit()) {
        const btVector3& swingAxis = this->*MemberOf(ConeTwistSwingAxis{});
        // With both spans below the threshold the cone has no room, so the swing is held by two
        // equations about columns 1 and 2 of A's joint frame instead of by one limit row.
        if (getSwingSpan1() < getFixThresh() && getSwingSpan2() < getFixThresh()) {
            const btTransform frameA = ta * getFrameOffsetA();
            const btVector3 p = frameA.getBasis().getColumn(1);
            const btVector3 q = frameA.getBasis().getColumn(2);
            const btScalar gain = info->fps * relax;
            for (const btVector3& axis : {p, q}) {
                setAxis(r, axis);
                info->m_constraintError[r] = gain * swingAxis.dot(axis);
                info->m_lowerLimit[r] = -SIMD_INFINITY;
                info->m_upperLimit[r] = SIMD_INFINITY;
                r += skip;
            }
        } else {
            setAxis(r, swingAxis * relax * relax);
            info->m_constraintError[r] =
                angularGain * (this->*MemberOf(ConeTwistSwingCorrection{}));
            // The swing correction is never negative.
            info->m_lowerLimit[r] = 0;
            info->m_upperLimit[r] = isMotorEnabled() && getMaxMotorImpulse() >= 0.0f
                                        ? getMaxMotorImpulse()
                                        : SIMD_INFINITY;
            r += skip;
        }
    }
    if (getSolveTwistLimit()) {
        const btScalar correction = this->*MemberOf(ConeTwistTwistCorrection{});
        setAxis(r, (this->*MemberOf(ConeTwistTwistAxis{})) * relax * relax);
        info->m_constraintError[r] = angularGain * correction;
        info->m_lowerLimit[r] = -SIMD_INFINITY;
        info->m_upperLimit[r] = SIMD_INFINITY;
        // With room to twist, the row only pushes back towards the range.
        if (getTwistSpan() > 0.0f) {
            // A positive correction leaves the range from 0 to infinity, a zero or negative one
            // the range from minus infinity to 0. With no twist span neither limit is touched and
            // the row holds the twist from both sides.
            if (correction > 0.0f)
                info->m_lowerLimit[r] = 0;
            else
                info->m_upperLimit[r] = 0;
        }
    }
}

}  // namespace engine::physics_detail
