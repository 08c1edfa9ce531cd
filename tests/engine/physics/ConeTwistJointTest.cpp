#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/detail/ConeTwistJoint.h"

namespace {

using engine::physics_detail::ConeTwistJoint;

bool SameBits(const void* x, const void* y, std::size_t n) {
    return std::memcmp(x, y, n) == 0;
}

// A body as the game's ragdolls have them: a capsule limb of mass 2.
struct Body {
    btCapsuleShape shape{0.1f, 0.4f};
    std::unique_ptr<btRigidBody> rigid;
    explicit Body(const btTransform& pose) {
        btVector3 inertia;
        shape.calculateLocalInertia(2, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(2, nullptr, &shape, inertia);
        info.m_startWorldTransform = pose;
        rigid = std::make_unique<btRigidBody>(info);
        rigid->updateInertiaTensor();
    }
};

// The rows a joint gives, laid out as Bullet's solver lays them out.
struct Rows {
    int count = 0;
    btSolverConstraint row[6];
};

Rows RowsOf(btTypedConstraint& joint, bool countFirst) {
    Rows r;
    std::memset(static_cast<void*>(r.row), 0, sizeof r.row);
    btTypedConstraint::btConstraintInfo1 info1;
    if (countFirst) {
        joint.getInfo1(&info1);
        r.count = info1.m_numConstraintRows;
    }
    btTypedConstraint::btConstraintInfo2 info2;
    info2.fps = 60;
    info2.erp = 0.2f;
    info2.rowskip = sizeof(btSolverConstraint) / sizeof(btScalar);
    info2.m_J1linearAxis = r.row[0].m_contactNormal1.m_floats;
    info2.m_J1angularAxis = r.row[0].m_relpos1CrossNormal.m_floats;
    info2.m_J2linearAxis = r.row[0].m_contactNormal2.m_floats;
    info2.m_J2angularAxis = r.row[0].m_relpos2CrossNormal.m_floats;
    info2.m_constraintError = &r.row[0].m_rhs;
    info2.cfm = &r.row[0].m_cfm;
    info2.m_lowerLimit = &r.row[0].m_lowerLimit;
    info2.m_upperLimit = &r.row[0].m_upperLimit;
    info2.m_numIterations = 6;
    info2.m_damping = 1;
    joint.getInfo2(&info2);
    return r;
}

btQuaternion RandomTurn(std::mt19937& rng, float maxAngle) {
    std::uniform_real_distribution<float> u(-1, 1);
    btVector3 axis(u(rng), u(rng), u(rng));
    if (axis.length2() < 1e-4f) axis = btVector3(0, 1, 0);
    return btQuaternion(axis.normalized(), maxAngle * std::abs(u(rng)));
}

// Our rows against Bullet's on random poses of two bodies, for every kind of limit (open cone,
// cone closed below Bullet's threshold, one swing span closed, no twist room): the same row
// count and the same rows, bit for bit, each limit row reached often.
TEST(ConeTwistJointTest, RowsMatchBulletsBitForBit) {
    struct Limits {
        float swing1, swing2, twist, softness = 1, bias = 0.3f, relaxation = 1;
    };
    const Limits limits[] = {{0.5f, 0.5f, 0.3f},
                             {1.2f, 1.2f, 1.0f},
                             {0.02f, 0.02f, 0.3f},
                             {0.02f, 0.6f, 0.2f},
                             {0.6f, 0.02f, 0.2f},
                             {0.4f, 0.8f, 0.0f},
                             {0.0f, 0.0f, 0.0f},
                             {0.7f, 0.5f, 0.4f, 0.8f, 0.5f, 0.9f},
                             {0.01f, 0.01f, 0.1f, 0.9f, 0.6f, 0.7f}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-2, 2);
    int swingRows = 0, twistRows = 0, plainJoints = 0;
    for (const Limits& lim : limits) {
        for (int i = 0; i < 400; ++i) {
            const btVector3 at(u(rng) * 30, u(rng), u(rng) * 30);
            const btTransform poseA(RandomTurn(rng, 3.1f), at);
            const btTransform poseB(poseA.getRotation() * RandomTurn(rng, 1.8f),
                                    at + btVector3(u(rng), u(rng), u(rng)) * 0.3f);
            const btTransform frame(RandomTurn(rng, 3.1f), at + btVector3(u(rng), 0, 0) * 0.1f);
            Body a(poseA), b(poseB);
            const btTransform frameA = poseA.inverse() * frame, frameB = poseB.inverse() * frame;
            // B turns away from where the joint was made.
            b.rigid->setWorldTransform(
                btTransform(poseB.getRotation() * RandomTurn(rng, 2.0f), poseB.getOrigin()));
            b.rigid->updateInertiaTensor();
            btConeTwistConstraint theirs(*a.rigid, *b.rigid, frameA, frameB);
            ConeTwistJoint ours(*a.rigid, *b.rigid, frameA, frameB);
            for (btConeTwistConstraint* j : {&theirs, static_cast<btConeTwistConstraint*>(&ours)})
                j->setLimit(lim.swing1, lim.swing2, lim.twist, lim.softness, lim.bias,
                            lim.relaxation);
            const Rows r1 = RowsOf(theirs, true), r2 = RowsOf(ours, true);
            ASSERT_EQ(r1.count, r2.count) << "limits " << &lim - limits << " pose " << i;
            ASSERT_TRUE(SameBits(r1.row, r2.row, sizeof r1.row))
                << "limits " << &lim - limits << " pose " << i;
            swingRows += theirs.getSolveSwingLimit();
            twistRows += theirs.getSolveTwistLimit();
            plainJoints += r1.count == 3;
        }
    }
    EXPECT_GT(swingRows, 1000);
    EXPECT_GT(twistRows, 1000);
    EXPECT_GT(plainJoints, 20);
}

// Asked for its rows without a row count first (as a solver of another kind may), the joint
// works its angles out itself; asked twice, it does not reuse what the first ask left.
TEST(ConeTwistJointTest, RowsWithoutRowCountAreWorkedOutAfresh) {
    Body a(btTransform(btQuaternion::getIdentity(), btVector3(0, 1, 0)));
    Body b(btTransform(btQuaternion(btVector3(0, 0, 1), 1.0f), btVector3(0.5f, 1, 0)));
    const btTransform frame(btQuaternion::getIdentity(), btVector3(0.25f, 1, 0));
    btConeTwistConstraint theirs(*a.rigid, *b.rigid, a.rigid->getWorldTransform().inverse() * frame,
                                 b.rigid->getWorldTransform().inverse() * frame);
    ConeTwistJoint ours(*a.rigid, *b.rigid, a.rigid->getWorldTransform().inverse() * frame,
                        b.rigid->getWorldTransform().inverse() * frame);
    theirs.setLimit(0.3f, 0.3f, 0.2f);
    ours.setLimit(0.3f, 0.3f, 0.2f);
    RowsOf(ours, true);
    RowsOf(theirs, true);
    // B turns past the cone: rows asked for again, without a count, see the new pose.
    b.rigid->setWorldTransform(
        btTransform(btQuaternion(btVector3(0, 0, 1), -0.9f), btVector3(0.5f, 1, 0)));
    b.rigid->updateInertiaTensor();
    const Rows r1 = RowsOf(theirs, false), r2 = RowsOf(ours, false);
    EXPECT_TRUE(SameBits(r1.row, r2.row, sizeof r1.row));
}

// Two worlds with a falling chain of limbs, one held by Bullet's joints and one by ours: after
// two seconds every limb is in the same place, bit for bit.
TEST(ConeTwistJointTest, ChainFallsAsWithBulletsJoint) {
    struct Chain {
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher{&config};
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
        std::vector<std::unique_ptr<Body>> bodies;
        std::vector<std::unique_ptr<btTypedConstraint>> joints;
        btStaticPlaneShape ground{btVector3(0, 1, 0), 0};
        btRigidBody floor{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &ground)};

        explicit Chain(bool ours) {
            world.addRigidBody(&floor);
            for (int i = 0; i < 6; ++i) {
                const btQuaternion turn(btVector3(1, 0, 0.3f * i).normalized(), 0.4f * i);
                bodies.push_back(std::make_unique<Body>(
                    btTransform(turn, btVector3(0.55f * i, 2 + 0.1f * i, 0))));
                world.addRigidBody(bodies.back()->rigid.get());
                if (i == 0) continue;
                btRigidBody& a = *bodies[i - 1]->rigid;
                btRigidBody& b = *bodies[i]->rigid;
                const btTransform frame(btQuaternion::getIdentity(),
                                        btVector3(0.55f * i - 0.275f, 2 + 0.1f * i, 0));
                const btTransform fa = a.getWorldTransform().inverse() * frame;
                const btTransform fb = b.getWorldTransform().inverse() * frame;
                std::unique_ptr<btConeTwistConstraint> j;
                if (ours)
                    j = std::make_unique<ConeTwistJoint>(a, b, fa, fb);
                else
                    j = std::make_unique<btConeTwistConstraint>(a, b, fa, fb);
                j->setLimit(0.5f, 0.5f, 0.2f);
                world.addConstraint(j.get(), true);
                joints.push_back(std::move(j));
            }
        }
        ~Chain() {
            for (auto& j : joints) world.removeConstraint(j.get());
            for (auto& b : bodies) world.removeRigidBody(b->rigid.get());
            world.removeRigidBody(&floor);
        }
    };
    Chain theirs(false), ours(true);
    for (int step = 0; step < 120; ++step) {
        theirs.world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
        ours.world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
    }
    for (std::size_t i = 0; i < theirs.bodies.size(); ++i) {
        const btTransform& t1 = theirs.bodies[i]->rigid->getWorldTransform();
        const btTransform& t2 = ours.bodies[i]->rigid->getWorldTransform();
        EXPECT_TRUE(SameBits(&t1, &t2, sizeof t1)) << "limb " << i;
    }
    // The chain moved and bent: it fell onto the ground.
    EXPECT_LT(theirs.bodies[0]->rigid->getWorldTransform().getOrigin().y(), 0.5f);
}

}  // namespace
