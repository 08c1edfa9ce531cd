// The motion-prediction, predictive-contact, island and solver stages of DynamicsWorld.

#include <bit>
#include <cmath>

#include "engine/physics/detail/DynamicsWorld.h"
#include "engine/physics/detail/PrivateMember.h"

namespace engine::physics_detail {
namespace private_member {

template <typename T>
using BodyMember = MemberTag<btRigidBody, T>;
struct BodyAdditionalDamping : BodyMember<bool> {
    friend Type MemberOf(BodyAdditionalDamping);
};
struct BodyLinearVelocity : BodyMember<btVector3> {
    friend Type MemberOf(BodyLinearVelocity);
};
struct BodyAngularVelocity : BodyMember<btVector3> {
    friend Type MemberOf(BodyAngularVelocity);
};
template struct Expose<BodyAdditionalDamping, &btRigidBody::m_additionalDamping>;
template struct Expose<BodyLinearVelocity, &btRigidBody::m_linearVelocity>;
template struct Expose<BodyAngularVelocity, &btRigidBody::m_angularVelocity>;

}  // namespace private_member
namespace {

using private_member::BodyAdditionalDamping;
using private_member::BodyAngularVelocity;
using private_member::BodyLinearVelocity;

}  // namespace

btScalar DynamicsWorld::Power(btScalar base, btScalar exponent) {
    const auto b = std::bit_cast<std::uint32_t>(base), e = std::bit_cast<std::uint32_t>(exponent);
    for (int i = 0; i < powerCount_; ++i)
        if (powers_[i].base == b && powers_[i].exponent == e) return powers_[i].value;
    const btScalar value = powf(base, exponent);  // Bullet's btPow
    if (powerCount_ < static_cast<int>(powers_.size())) powers_[powerCount_++] = {b, e, value};
    return value;
}

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        if (body.isStaticOrKinematicObject()) continue;
        if (body.*MemberOf(BodyAdditionalDamping{})) {
            body.applyDamping(timeStep);
        } else {
            // Bullet's applyDamping without its additional damping, in its order.
            body.*MemberOf(BodyLinearVelocity{}) *= Power(1.f - body.getLinearDamping(), timeStep);
            body.*MemberOf(BodyAngularVelocity{}) *=
                Power(1.f - body.getAngularDamping(), timeStep);
        }
        body.predictIntegratedTransform(timeStep, body.getInterpolationWorldTransform());
    }
}

bool DynamicsWorld::NothingToSolve() const {
    if (m_constraints.size() > 0 || m_predictiveManifolds.size() > 0) return false;
    // A body with mass, even asleep: the island pass is what wakes it when touched.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        if (!m_nonStaticRigidBodies[i]->isStaticOrKinematicObject()) return false;
    return true;
}

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
    // Bullet works out each awake body's next pose here only to compare its motion with the
    // body's continuous-detection threshold; without thresholds it only resets hit fractions.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
            btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
            return;
        }
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        m_nonStaticRigidBodies[i]->setHitFraction(1.f);
}

void DynamicsWorld::calculateSimulationIslands() {
    // Without bodies with mass, Bullet's pass only labels every object as on no island.
    if (!NothingToSolve()) btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
    if (!NothingToSolve()) btDiscreteDynamicsWorld::solveConstraints(info);
}

}  // namespace engine::physics_detail
