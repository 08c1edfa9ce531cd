#pragma once
// Bullet's dynamics world with its per-step box pass trimmed. Bullet works out the broadphase
// box of every awake object again at each step, though only dynamic bodies move inside it: the
// others were boxed by World when it moved them (with room to move, see World::FitBox). For
// those the pass keeps only what Bullet's broadphase does with an unchanged box: it lists the
// object among those touched this step, which decides when it moves to the tree of still
// objects.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>

namespace engine::physics_detail {

class DynamicsWorld final : public btDiscreteDynamicsWorld {
  public:
    DynamicsWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase,
                  btConstraintSolver* solver, btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config),
          broadphase_(*broadphase) {}

    void updateAabbs() override;
    // Bullet's pass that damps the bodies' speeds and works out where they would go, with the
    // damping factors (powers of the step) worked out once per damping value, not twice per
    // body per step.
    void predictUnconstraintMotion(btScalar timeStep) override;
    // No body uses continuous collision detection: no predictive contacts to look for.
    void createPredictiveContacts(btScalar timeStep) override;
    // Islands and the solver are skipped while no body has mass and no joint exists (most
    // steps of a level): they would only find that nothing is to be solved.
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo& info) override;

  private:
    bool NothingToSolve() const;
    // powf(base, exponent), remembered for the few pairs the bodies use.
    btScalar Power(btScalar base, btScalar exponent);

    btDbvtBroadphase& broadphase_;
    struct KnownPower {
        std::uint32_t base, exponent;
        btScalar value;
    };
    std::array<KnownPower, 8> powers_{};
    int powerCount_ = 0;
};

}  // namespace engine::physics_detail
