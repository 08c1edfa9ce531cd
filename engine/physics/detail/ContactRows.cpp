// The solver's contact rows: Bullet 3.24's convertContact, setupContactConstraint and
// setupFrictionConstraint for the contacts this engine makes (no per-point softness or
// friction anchors, no rolling friction, one friction direction that follows the sliding),
// compiled here so that they work inline instead of through a call for every step of every
// contact. Same operations in the same order: the rows are the same bit for bit. Other
// contacts, and other solver modes, take Bullet's own path.

#include "engine/physics/detail/ConstraintSolver.h"

namespace engine::physics_detail {
namespace {

// A manifold whose points all take the plain path.
bool PlainPoints(const btPersistentManifold& m) {
    // A manifold without points counts as plain, while a single point with any flag set or a
    // positive rolling friction sends the whole manifold to Bullet's convertContact.
    for (int j = 0; j < m.getNumContacts(); ++j) {
        const btManifoldPoint& cp = m.getContactPoint(j);
        if (cp.m_contactPointFlags != 0 || cp.m_combinedRollingFriction > 0.f) return false;
    }
    return true;
}

// Bullet's restitutionCurve.
btScalar Rebound(btScalar relativeSpeed, btScalar restitution, btScalar threshold) {
    // Speeds run along the normal on B, so closing is negative. With restitution 0.4 and threshold
    // 0.5, a speed of -0.3 gives 0 and -2 gives 0.8. Parting bodies get a negative result, which
    // SetUpContactRow raises to 0.
    if (btFabs(relativeSpeed) < threshold) return 0.;
    return restitution * -relativeSpeed;
}

}  // namespace

void ConstraintSolver::convertContacts(btPersistentManifold** manifolds, int numManifolds,
                                       const btContactSolverInfo& info) {
    // The plain path writes one friction row per contact and works its direction out afresh from
    // the current sliding, so any of these three mode bits rules it out for the whole call.
    const bool plainMode =
        !(info.m_solverMode &
          (SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING |
           SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION));
    // Both paths append to the same pools, so the manifold order decides the row order, and with
    // it the result of the sequential passes.
    for (int i = 0; i < numManifolds; ++i) {
        btPersistentManifold& m = *manifolds[i];
        if (plainMode && PlainPoints(m))
            ConvertPlainContact(m, info);
        else
            convertContact(&m, info);
    }
}

// Appends a contact row and a friction row for each point near enough. The two are tied by index
// in both directions, because friction is bounded by the impulse of its contact.
void ConstraintSolver::ConvertPlainContact(btPersistentManifold& manifold,
                                           const btContactSolverInfo& info) {
    auto* colObj0 = const_cast<btCollisionObject*>(manifold.getBody0());
    auto* colObj1 = const_cast<btCollisionObject*>(manifold.getBody1());
    // Even a manifold without points gives its bodies solver bodies, as in Bullet.
    const int idA = SolverBodyOf(*colObj0, info.m_timeStep);
    const int idB = SolverBodyOf(*colObj1, info.m_timeStep);
    if (manifold.getNumContacts() == 0) return;
    // Taken only once both ids are known: getting a solver body can append to this pool and move
    // its elements, which would leave an earlier reference dangling.
    const btSolverBody& bodyA = m_tmpSolverBodyPool[idA];
    const btSolverBody& bodyB = m_tmpSolverBodyPool[idB];
    // No response between two bodies that cannot move.
    if (bodyA.m_invMass.fuzzyZero() && bodyB.m_invMass.fuzzyZero()) return;

    for (int j = 0; j < manifold.getNumContacts(); ++j) {
        btManifoldPoint& cp = manifold.getContactPoint(j);
        // A distance equal to the threshold is kept. Written as a negated <=, the test also drops
        // a point whose distance is NaN.
        if (!(cp.getDistance() <= manifold.getContactProcessingThreshold())) continue;
        const int contactIndex = m_tmpSolverContactConstraintPool.size();
        // The new row is not initialised, so a field left unassigned holds whatever was in that
        // memory. The index has to be read before the pool grows.
        btSolverConstraint& row = m_tmpSolverContactConstraintPool.expandNonInitializing();
        row.m_solverBodyIdA = idA;
        row.m_solverBodyIdB = idB;
        // The row keeps a pointer into the manifold, so the manifold's points must stay in place
        // for as long as the rows are in use.
        row.m_originalContactPoint = &cp;
        const btVector3 relPos1 =
            cp.getPositionWorldOnA() - colObj0->getWorldTransform().getOrigin();
        const btVector3 relPos2 =
            cp.getPositionWorldOnB() - colObj1->getWorldTransform().getOrigin();
        btVector3 vel1, vel2;
        // These speeds include the step's external forces but not the solver's own velocity
        // changes, so warm starting an earlier contact does not turn the friction direction of a
        // later one.
        bodyA.getVelocityInLocalPointNoDelta(relPos1, vel1);
        bodyB.getVelocityInLocalPointNoDelta(relPos2, vel2);
        const btVector3 vel = vel1 - vel2;
        const btScalar relVel = cp.m_normalWorldOnB.dot(vel);
        btScalar relaxation;
        // Has to come before the friction row, since it also fills in relaxation.
        SetUpContactRow(row, idA, idB, cp, info, relaxation, relPos1, relPos2);
        row.m_frictionIndex = m_tmpSolverContactFrictionConstraintPool.size();

        // Friction against the sliding, or along any direction across the normal at rest.
        cp.m_lateralFrictionDir1 = vel - cp.m_normalWorldOnB * relVel;
        // With normal (0,1,0) and vel (3,-2,0), relVel is -2 and what remains is (3,0,0), squared
        // length 9, scaled to (1,0,0). Near zero length the division would blow up, hence the
        // fallback to a tangent of the normal.
        const btScalar sliding = cp.m_lateralFrictionDir1.length2();
        if (sliding > SIMD_EPSILON)
            cp.m_lateralFrictionDir1 *= 1.f / btSqrt(sliding);
        else
            btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
        // Scales the direction in place for a body with anisotropic friction, so it may no longer
        // have unit length when SetUpFrictionRow takes it as its axis.
        applyAnisotropicFriction(colObj0, cp.m_lateralFrictionDir1,
                                 btCollisionObject::CF_ANISOTROPIC_FRICTION);
        applyAnisotropicFriction(colObj1, cp.m_lateralFrictionDir1,
                                 btCollisionObject::CF_ANISOTROPIC_FRICTION);
        btSolverConstraint& friction =
            m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
        friction.m_frictionIndex = contactIndex;
        SetUpFrictionRow(friction, cp.m_lateralFrictionDir1, idA, idB, cp, relPos1, relPos2,
                         relaxation);
    }
}

void ConstraintSolver::SetUpContactRow(btSolverConstraint& row, int idA, int idB,
                                       btManifoldPoint& cp, const btContactSolverInfo& info,
                                       btScalar& relaxation, const btVector3& relPos1,
                                       const btVector3& relPos2) {
    btSolverBody* bodyA = &m_tmpSolverBodyPool[idA];
    btSolverBody* bodyB = &m_tmpSolverBodyPool[idB];
    // Null for the fixed solver body that static objects share. That side's terms are then zeroed,
    // so the row steps need no special case for it.
    btRigidBody* rb0 = bodyA->m_originalBody;
    btRigidBody* rb1 = bodyB->m_originalBody;
    relaxation = info.m_sor;
    const btScalar invTimeStep = btScalar(1) / info.m_timeStep;
    const btScalar erp = info.m_erp2;
    const btScalar cfm = info.m_globalCfm * invTimeStep;
    const btVector3& normal = cp.m_normalWorldOnB;

    const btVector3 torqueAxis0 = relPos1.cross(normal);
    // The change of spin per unit of impulse along the normal. The angular factor removes the axes
    // the body may not turn about.
    row.m_angularComponentA =
        rb0 ? rb0->getInvInertiaTensorWorld() * torqueAxis0 * rb0->getAngularFactor()
            : btVector3(0, 0, 0);
    const btVector3 torqueAxis1 = relPos2.cross(normal);
    row.m_angularComponentB =
        rb1 ? rb1->getInvInertiaTensorWorld() * -torqueAxis1 * rb1->getAngularFactor()
            : btVector3(0, 0, 0);
    {
        btScalar denom0 = 0.f;
        btScalar denom1 = 0.f;
        if (rb0) denom0 = rb0->getInvMass() + normal.dot(row.m_angularComponentA.cross(relPos1));
        if (rb1) denom1 = rb1->getInvMass() + normal.dot((-row.m_angularComponentB).cross(relPos2));
        // The sum is the inverse effective mass at the contact. Two bodies of mass 2 hit through
        // their centres give 0.5 + 0.5 = 1, so with cfm 0 and relaxation 1 the result is 1. The
        // caller's early return for two immovable bodies keeps the sum from being zero.
        row.m_jacDiagABInv = relaxation / (denom0 + denom1 + cfm);
    }
    if (rb0) {
        row.m_contactNormal1 = normal;
        row.m_relpos1CrossNormal = torqueAxis0;
    } else {
        row.m_contactNormal1.setZero();
        row.m_relpos1CrossNormal.setZero();
    }
    if (rb1) {
        // The second side carries the opposite sign, so the relative speed is later a plain sum of
        // both sides.
        row.m_contactNormal2 = -normal;
        row.m_relpos2CrossNormal = -torqueAxis1;
    } else {
        row.m_contactNormal2.setZero();
        row.m_relpos2CrossNormal.setZero();
    }

    btScalar restitution = 0.f;
    // Despite the name, positive means a gap and negative an overlap: distance -0.03 with slop
    // 0.01 gives -0.02.
    const btScalar penetration = cp.getDistance() + info.m_linearSlop;
    {
        // The rigid bodies' own speeds, without this step's external forces, so that gravity
        // gained in this step does not feed the bounce.
        const btVector3 vel1 = rb0 ? rb0->getVelocityInLocalPoint(relPos1) : btVector3(0, 0, 0);
        const btVector3 vel2 = rb1 ? rb1->getVelocityInLocalPoint(relPos2) : btVector3(0, 0, 0);
        const btVector3 vel = vel1 - vel2;
        const btScalar relVel = normal.dot(vel);
        row.m_friction = cp.m_combinedFriction;
        restitution =
            Rebound(relVel, cp.m_combinedRestitution, info.m_restitutionVelocityThreshold);
        if (restitution <= btScalar(0.)) restitution = 0.f;
    }

    // Warm start: last step's impulse applied again at once.
    if (info.m_solverMode & SOLVER_USE_WARMSTARTING) {
        // The row's running total starts at the impulse already given to the bodies, because the
        // limits apply to the total and not to each change.
        row.m_appliedImpulse = cp.m_appliedImpulse * info.m_warmstartingFactor;
        if (rb0)
            bodyA->internalApplyImpulse(row.m_contactNormal1 * bodyA->internalGetInvMass(),
                                        row.m_angularComponentA, row.m_appliedImpulse);
        // The minus signs cancel in pairs, leaving a push along -normal. With normal (0,1,0),
        // inverse mass 0.5 and impulse 5, body B's velocity changes by (0,-2.5,0).
        if (rb1)
            bodyB->internalApplyImpulse(-row.m_contactNormal2 * bodyB->internalGetInvMass(),
                                        -row.m_angularComponentB,
                                        -static_cast<btScalar>(row.m_appliedImpulse));
    } else {
        row.m_appliedImpulse = 0.f;
    }
    row.m_appliedPushImpulse = 0.f;

    {
        const btVector3 forceA =
            bodyA->m_originalBody ? bodyA->m_externalForceImpulse : btVector3(0, 0, 0);
        const btVector3 torqueA =
            bodyA->m_originalBody ? bodyA->m_externalTorqueImpulse : btVector3(0, 0, 0);
        const btVector3 forceB =
            bodyB->m_originalBody ? bodyB->m_externalForceImpulse : btVector3(0, 0, 0);
        const btVector3 torqueB =
            bodyB->m_originalBody ? bodyB->m_externalTorqueImpulse : btVector3(0, 0, 0);
        // The warm start went into the bodies' delta velocities, which are left out here. The row
        // steps subtract those themselves, so adding them would count them twice.
        const btScalar vel1Dotn = row.m_contactNormal1.dot(bodyA->m_linearVelocity + forceA) +
                                  row.m_relpos1CrossNormal.dot(bodyA->m_angularVelocity + torqueA);
        const btScalar vel2Dotn = row.m_contactNormal2.dot(bodyB->m_linearVelocity + forceB) +
                                  row.m_relpos2CrossNormal.dot(bodyB->m_angularVelocity + torqueB);
        const btScalar relVel = vel1Dotn + vel2Dotn;
        btScalar positionalError = 0.f;
        btScalar velocityError = restitution - relVel;
        if (penetration > 0) {
            positionalError = 0;
            // An open gap may close within this step, so only the excess speed is stopped: a gap
            // of 0.01 at 60 steps a second allows 0.6, and a closing speed of 2 without rebound
            // leaves an error of 1.4.
            velocityError -= penetration * invTimeStep;
        } else {
            // Only the erp share of the overlap is corrected per step: -0.02 with erp 0.2 at 60
            // steps a second asks for a speed of 0.24.
            positionalError = -penetration * erp * invTimeStep;
        }
        const btScalar penetrationImpulse = positionalError * row.m_jacDiagABInv;
        const btScalar velocityImpulse = velocityError * row.m_jacDiagABInv;
        // Penetration is negative in an overlap, so with a threshold of -0.04 an overlap of -0.02
        // stays in the ordinary impulse and one of -0.05 is split off.
        if (!info.m_splitImpulse || penetration > info.m_splitImpulsePenetrationThreshold) {
            row.m_rhs = penetrationImpulse + velocityImpulse;
            row.m_rhsPenetration = 0.f;
        } else {
            // Deep enough: pushed out by the split pass, on speeds of its own.
            row.m_rhs = velocityImpulse;
            row.m_rhsPenetration = penetrationImpulse;
        }
        row.m_cfm = cfm * row.m_jacDiagABInv;
        // Contacts push and never pull. The upper limit is in effect none, and
        // SolveRowAboveLowerLimit does not test it.
        row.m_lowerLimit = 0;
        row.m_upperLimit = 1e10f;
    }
}

// Built like a contact row along the sliding direction, but with no rebound, softness or position
// term: it only aims to bring the sliding speed to zero.
void ConstraintSolver::SetUpFrictionRow(btSolverConstraint& row, const btVector3& normalAxis,
                                        int idA, int idB, const btManifoldPoint& cp,
                                        const btVector3& relPos1, const btVector3& relPos2,
                                        btScalar relaxation) {
    const btSolverBody& bodyA = m_tmpSolverBodyPool[idA];
    const btSolverBody& bodyB = m_tmpSolverBodyPool[idB];
    btRigidBody* body0 = bodyA.m_originalBody;
    btRigidBody* body1 = bodyB.m_originalBody;
    row.m_solverBodyIdA = idA;
    row.m_solverBodyIdB = idB;
    row.m_friction = cp.m_combinedFriction;
    row.m_originalContactPoint = nullptr;
    // Friction is not warm started, so each step begins from zero.
    row.m_appliedImpulse = 0.f;
    row.m_appliedPushImpulse = 0.f;
    if (body0) {
        row.m_contactNormal1 = normalAxis;
        const btVector3 torqueAxis = relPos1.cross(row.m_contactNormal1);
        row.m_relpos1CrossNormal = torqueAxis;
        row.m_angularComponentA =
            body0->getInvInertiaTensorWorld() * torqueAxis * body0->getAngularFactor();
    } else {
        row.m_contactNormal1.setZero();
        row.m_relpos1CrossNormal.setZero();
        row.m_angularComponentA.setZero();
    }
    if (body1) {
        row.m_contactNormal2 = -normalAxis;
        // The axis is already negated here, so the cross product has body B's sign; the minus in
        // denom1 below takes it out again.
        const btVector3 torqueAxis = relPos2.cross(row.m_contactNormal2);
        row.m_relpos2CrossNormal = torqueAxis;
        row.m_angularComponentB =
            body1->getInvInertiaTensorWorld() * torqueAxis * body1->getAngularFactor();
    } else {
        row.m_contactNormal2.setZero();
        row.m_relpos2CrossNormal.setZero();
        row.m_angularComponentB.setZero();
    }
    {
        btScalar denom0 = 0.f;
        btScalar denom1 = 0.f;
        if (body0)
            denom0 = body0->getInvMass() + normalAxis.dot(row.m_angularComponentA.cross(relPos1));
        if (body1)
            denom1 =
                body1->getInvMass() + normalAxis.dot((-row.m_angularComponentB).cross(relPos2));
        row.m_jacDiagABInv = relaxation / (denom0 + denom1);
    }
    {
        // External force counts towards the linear speed, but external torque is left out of the
        // angular one, unlike in the contact row. Adding it would change the results from
        // Bullet's.
        const btScalar vel1Dotn =
            row.m_contactNormal1.dot(body0 ? bodyA.m_linearVelocity + bodyA.m_externalForceImpulse
                                           : btVector3(0, 0, 0)) +
            row.m_relpos1CrossNormal.dot(body0 ? bodyA.m_angularVelocity : btVector3(0, 0, 0));
        const btScalar vel2Dotn =
            row.m_contactNormal2.dot(body1 ? bodyB.m_linearVelocity + bodyB.m_externalForceImpulse
                                           : btVector3(0, 0, 0)) +
            row.m_relpos2CrossNormal.dot(body1 ? bodyB.m_angularVelocity : btVector3(0, 0, 0));
        const btScalar relVel = vel1Dotn + vel2Dotn;
        const btScalar desiredVelocity = 0.f;
        // A sliding speed of 3 with m_jacDiagABInv 1 gives -3, an impulse against the sliding,
        // before the limits cut it.
        const btScalar velocityImpulse = (desiredVelocity - relVel) * row.m_jacDiagABInv;
        const btScalar penetrationImpulse = btScalar(0);  // no friction anchor
        row.m_rhs = penetrationImpulse + velocityImpulse;
        row.m_rhsPenetration = 0.f;
        row.m_cfm = 0.f;
        // Limits per unit of normal impulse. Bullet's passes scale them by the impulse of the
        // contact found through m_frictionIndex: friction 0.5 under an impulse of 10 allows -5 to
        // 5.
        row.m_lowerLimit = -row.m_friction;
        row.m_upperLimit = row.m_friction;
    }
}

}  // namespace engine::physics_detail
