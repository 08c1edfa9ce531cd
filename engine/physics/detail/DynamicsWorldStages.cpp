// The predictive-contact, island and solver stages of DynamicsWorld.

#include "engine/physics/detail/DynamicsWorld.h"

namespace engine::physics_detail {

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
