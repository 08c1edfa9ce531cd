#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/detail/DynamicsWorld.h"

namespace {

// Our world or Bullet's own, over the same kind of parts, for stepping side by side.
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    explicit BulletWorld(bool ours) {
        if (ours)
            world = std::make_unique<engine::physics_detail::DynamicsWorld>(
                &dispatcher, &broadphase, &solver, &config);
        else
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver,
                                                              &config);
    }
};

// Steps with no body that has mass skip the island and solver stages. A world that goes through
// such steps (a kinematic paddle moving over the ground), then gets a ball that falls, comes to
// rest and sleeps, and is later swept by the paddle (which must wake it) moves exactly as
// Bullet's own world.
TEST(DynamicsWorldStagesTest, WorldWithoutBodiesOfMassStepsAsBulletsOwn) {
    struct Scene : BulletWorld {
        btBoxShape groundShape{btVector3(20, 0.5f, 20)};
        btBoxShape paddleShape{btVector3(0.2f, 0.5f, 1)};
        btSphereShape ballShape{0.3f};
        std::unique_ptr<btRigidBody> ground, paddle, ball;

        explicit Scene(bool ours) : BulletWorld(ours) {
            ground = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
            ground->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
            world->addRigidBody(ground.get());
            paddle = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &paddleShape));
            paddle->setCollisionFlags(paddle->getCollisionFlags() |
                                      btCollisionObject::CF_KINEMATIC_OBJECT);
            paddle->forceActivationState(DISABLE_DEACTIVATION);
            world->addRigidBody(paddle.get());
        }
        void Step(int step) {
            // The paddle waits at x = -6, then sweeps through x = 0 from step 400.
            const float x = step < 400 ? -6.0f : -6.0f + 0.05f * static_cast<float>(step - 400);
            paddle->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(x, 0.5f, 0)));
            if (step == 30) {
                btVector3 inertia;
                ballShape.calculateLocalInertia(1, inertia);
                btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &ballShape, inertia);
                info.m_startWorldTransform =
                    btTransform(btQuaternion::getIdentity(), btVector3(0, 2, 0));
                ball = std::make_unique<btRigidBody>(info);
                world->addRigidBody(ball.get());
            }
            world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
        }
        ~Scene() {
            if (ball) world->removeRigidBody(ball.get());
            world->removeRigidBody(paddle.get());
            world->removeRigidBody(ground.get());
        }
    };
    Scene theirs(false), ours(true);
    bool slept = false;
    for (int step = 0; step < 600; ++step) {
        theirs.Step(step);
        ours.Step(step);
        if (!theirs.ball) continue;
        ASSERT_EQ(theirs.ball->getActivationState(), ours.ball->getActivationState())
            << "step " << step;
        ASSERT_EQ(std::memcmp(&theirs.ball->getWorldTransform(), &ours.ball->getWorldTransform(),
                              sizeof(btTransform)),
                  0)
            << "step " << step;
        slept = slept || theirs.ball->getActivationState() == ISLAND_SLEEPING;
    }
    EXPECT_TRUE(slept);
    EXPECT_GT(theirs.ball->getWorldTransform().getOrigin().x(), 1.0f);  // swept away
}

// A ball shot at a thin wall with continuous detection on (so Bullet's predictive contacts stop
// it) and one without: both move exactly as in Bullet's own world, the first stopped by the wall
// and the second through it.
TEST(DynamicsWorldStagesTest, ContinuousDetectionStepsAsBulletsOwn) {
    struct Scene : BulletWorld {
        btBoxShape wallShape{btVector3(0.02f, 2, 2)};
        btSphereShape ballShape{0.05f};
        std::unique_ptr<btRigidBody> wall, swept, plain;

        std::unique_ptr<btRigidBody> Ball(float z, bool continuous) {
            btVector3 inertia;
            ballShape.calculateLocalInertia(0.1f, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(0.1f, nullptr, &ballShape, inertia);
            info.m_startWorldTransform =
                btTransform(btQuaternion::getIdentity(), btVector3(-1, 1, z));
            auto b = std::make_unique<btRigidBody>(info);
            b->setLinearVelocity(btVector3(90, 0, 0));  // 1.5 m a step: past the wall in one
            if (continuous) {
                b->setCcdMotionThreshold(0.05f);
                b->setCcdSweptSphereRadius(0.04f);
            }
            world->addRigidBody(b.get());
            return b;
        }
        explicit Scene(bool ours) : BulletWorld(ours) {
            wall = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &wallShape));
            world->addRigidBody(wall.get());
            swept = Ball(-1, true);
            plain = Ball(1, false);
        }
        ~Scene() {
            world->removeRigidBody(plain.get());
            world->removeRigidBody(swept.get());
            world->removeRigidBody(wall.get());
        }
    };
    Scene theirs(false), ours(true);
    for (int step = 0; step < 30; ++step) {
        theirs.world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
        ours.world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
        for (auto [a, b] : {std::pair{theirs.swept.get(), ours.swept.get()},
                            std::pair{theirs.plain.get(), ours.plain.get()}})
            ASSERT_EQ(
                std::memcmp(&a->getWorldTransform(), &b->getWorldTransform(), sizeof(btTransform)),
                0)
                << "step " << step;
    }
    EXPECT_LT(theirs.swept->getWorldTransform().getOrigin().x(), 0.0f);  // stopped by the wall
    EXPECT_GT(theirs.plain->getWorldTransform().getOrigin().x(), 5.0f);  // went through
}

// Damped bodies slow down as in Bullet's own world: a table of linear and angular damping
// (none, one of them, both, more pairs than our world remembers, and one body with Bullet's
// additional damping), each body thrown spinning through the air.
TEST(DynamicsWorldStagesTest, DampedBodiesSlowDownAsInBulletsOwn) {
    struct Damping {
        float linear, angular;
        bool additional;
    };
    const std::vector<Damping> table = {
        {0, 0, false},       {0.3f, 0, false},    {0, 0.6f, false},    {0.1f, 0.05f, false},
        {0.9f, 0.9f, false}, {0.2f, 0.3f, false}, {0.4f, 0.5f, false}, {0.5f, 0.7f, false},
        {0.6f, 0.1f, false}, {0.7f, 0.2f, false}, {0.8f, 0.4f, false}, {0.3f, 0.3f, true},
    };
    struct Scene : BulletWorld {
        btBoxShape shape{btVector3(0.2f, 0.1f, 0.3f)};
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        Scene(bool ours, const std::vector<Damping>& table) : BulletWorld(ours) {
            for (std::size_t i = 0; i < table.size(); ++i) {
                btVector3 inertia;
                shape.calculateLocalInertia(2, inertia);
                btRigidBody::btRigidBodyConstructionInfo info(2, nullptr, &shape, inertia);
                info.m_linearDamping = table[i].linear;
                info.m_angularDamping = table[i].angular;
                info.m_additionalDamping = table[i].additional;
                info.m_startWorldTransform = btTransform(
                    btQuaternion::getIdentity(), btVector3(3.0f * static_cast<float>(i), 5, 0));
                auto b = std::make_unique<btRigidBody>(info);
                b->setLinearVelocity(btVector3(1, 4, -2));
                b->setAngularVelocity(btVector3(3, -1, 5));
                b->setActivationState(DISABLE_DEACTIVATION);
                world->addRigidBody(b.get());
                bodies.push_back(std::move(b));
            }
        }
        ~Scene() {
            for (auto& b : bodies) world->removeRigidBody(b.get());
        }
    };
    Scene theirs(false, table), ours(true, table);
    for (int step = 0; step < 120; ++step) {
        theirs.world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
        ours.world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const btRigidBody& a = *theirs.bodies[i];
            const btRigidBody& b = *ours.bodies[i];
            ASSERT_EQ(
                std::memcmp(&a.getLinearVelocity(), &b.getLinearVelocity(), sizeof(btVector3)), 0)
                << "body " << i << " step " << step;
            ASSERT_EQ(
                std::memcmp(&a.getAngularVelocity(), &b.getAngularVelocity(), sizeof(btVector3)), 0)
                << "body " << i << " step " << step;
            ASSERT_EQ(
                std::memcmp(&a.getWorldTransform(), &b.getWorldTransform(), sizeof(btTransform)), 0)
                << "body " << i << " step " << step;
        }
    }
    // The damping did slow them: the most damped body spins far slower than the undamped one.
    EXPECT_LT(theirs.bodies[4]->getAngularVelocity().length(),
              0.5f * theirs.bodies[0]->getAngularVelocity().length());
}

}  // namespace
