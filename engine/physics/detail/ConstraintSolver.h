#pragma once
// Bullet's sequential impulse solver with its innermost step, one constraint row, written with
// SSE instructions. Bullet's Linux build solves its rows with scalar code (several passes over
// every contact and joint row of a step); these do the same operations in the same order, so the
// results are the same bit for bit, in fewer instructions. The passes run on a copy of the rows
// laid out for them (SolverPasses), in Bullet's order.

#include <btBulletDynamicsCommon.h>

#include "engine/physics/detail/SolverPasses.h"

namespace engine::physics_detail {

class ConstraintSolver final : public btSequentialImpulseConstraintSolver {
  protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                          btPersistentManifold** manifolds, int numManifolds,
                                          btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info,
                                          btIDebugDraw* debugDrawer) override;
    void convertJoints(btTypedConstraint** constraints, int numConstraints,
                       const btContactSolverInfo& info) override;
    // Contact rows (ContactRows.cpp).
    void convertContacts(btPersistentManifold** manifolds, int numManifolds,
                         const btContactSolverInfo& info) override;
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds,
                                  btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info,
                                  btIDebugDraw* debugDrawer) override;
    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                               btPersistentManifold** manifolds, int numManifolds,
                                               btTypedConstraint** constraints, int numConstraints,
                                               const btContactSolverInfo& info,
                                               btIDebugDraw* debugDrawer) override;

  private:
    // One joint's rows, as Bullet's convertJoint sets them up.
    void SetUpJointRows(btSolverConstraint* rows, btTypedConstraint& joint, int count, int bodyA,
                        int bodyB, const btContactSolverInfo& info);
    // Bullet's getOrInitSolverBody, without the call for a body converted already.
    int SolverBodyOf(btCollisionObject& body, btScalar timeStep) {
        const int id = body.getCompanionId();
        return id >= 0 ? id : getOrInitSolverBody(body, timeStep);
    }
    // Bullet's convertContact and its row set-ups, for manifolds whose points are all plain.
    void ConvertPlainContact(btPersistentManifold& manifold, const btContactSolverInfo& info);
    void SetUpContactRow(btSolverConstraint& row, int idA, int idB, btManifoldPoint& cp,
                         const btContactSolverInfo& info, btScalar& relaxation,
                         const btVector3& relPos1, const btVector3& relPos2);
    void SetUpFrictionRow(btSolverConstraint& row, const btVector3& normalAxis, int idA, int idB,
                          const btManifoldPoint& cp, const btVector3& relPos1,
                          const btVector3& relPos2, btScalar relaxation);
    // The passes may run on SolverPasses: plain order, and no joint that solves itself.
    static bool PassesAreOurs(btTypedConstraint** constraints, int numConstraints,
                              const btContactSolverInfo& info);

    SolverPasses passes_;
};

// The row steps (as Bullet's btSingleConstraintRowSolver): a row kept within both its limits
// (joints, friction), and one kept only above its lower limit (contacts). They return what
// Bullet's return, the change of impulse over the row's inverse effective mass.
btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
btScalar SolveRowAboveLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);

}  // namespace engine::physics_detail
