/*
 * Builds small scenes for physics tests and keeps the global trigger setting from leaking between
 * them. Box and Sphere fill in a collider's fields before its object enters the scene, while At
 * returns an object already placed, so a collider added to it gets its sizes afterwards and may
 * need a step or a sync. The raw pointers returned are not owners: the scene, or the parent, keeps
 * the object alive until it is destroyed or the engine is reset.
 */
#pragma once
// Scene helpers for physics tests: objects with shapes, and a component that records the
// contact callbacks its object receives.

#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "support/EngineFixture.h"

namespace physicstest {

struct ContactLog : engine::ComponentOf<ContactLog> {
    static constexpr const char* kTypeName = "ContactLog";
    // "TriggerEnter:<other object>", "CollisionExit:<other object>", ...; stays are counted.
    std::vector<std::string> calls;
    int triggerStays = 0;
    int collisionStays = 0;
    std::vector<engine::Collision> enters;

    void OnTriggerEnter(engine::Collider& o) override { Add("TriggerEnter", o); }
    void OnTriggerStay(engine::Collider&) override { ++triggerStays; }
    void OnTriggerExit(engine::Collider& o) override { Add("TriggerExit", o); }
    void OnCollisionEnter(const engine::Collision& c) override {
        Add("CollisionEnter", *c.collider);
        enters.push_back(c);
    }
    void OnCollisionStay(const engine::Collision&) override { ++collisionStays; }
    void OnCollisionExit(const engine::Collision& c) override { Add("CollisionExit", *c.collider); }

  private:
    void Add(const char* what, engine::Collider& other) {
        calls.push_back(std::string(what) + ":" + other.gameObject().name);
    }
};

class PhysicsTest : public testsupport::EngineTest {
  protected:
    // The setting is static and outlives the fixture object, so it is put back to true on both
    // sides of a test; one test turning it off cannot change the next.
    void SetUp() override {
        EngineTest::SetUp();
        engine::Physics::queriesHitTriggers = true;
    }
    void TearDown() override {
        engine::Physics::queriesHitTriggers = true;
        EngineTest::TearDown();
    }

    // The position is local. Under a parent, the false passed to SetParent keeps it so: a child at
    // {0, 0, 0} under a parent at z = 3 stands at z = 3.
    static engine::GameObject* At(const std::string& name, engine::Vec3 pos,
                                  engine::Transform* parent = nullptr) {
        auto go = engine::GameObject::Create(name);
        go->transform().SetLocalPosition(pos);
        engine::GameObject* raw = go.get();
        if (parent)
            go->transform().SetParent(parent, false);
        else
            engine::SceneManager::Instance().AddRoot(go);
        return raw;
    }
    // The size is the full edge length: a unit box at z = 5 has its near face at 4.5. It can be
    // queried at once, with no step.
    static engine::BoxCollider* Box(const std::string& name, engine::Vec3 pos,
                                    engine::Vec3 size = {1, 1, 1}, bool trigger = false) {
        auto go = engine::GameObject::Create(name);
        go->transform().SetLocalPosition(pos);
        auto* c = go->AddComponent<engine::BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        engine::SceneManager::Instance().AddRoot(go);
        return c;
    }
    static engine::SphereCollider* Sphere(const std::string& name, engine::Vec3 pos,
                                          float radius = 0.5f, bool trigger = false) {
        auto go = engine::GameObject::Create(name);
        go->transform().SetLocalPosition(pos);
        auto* c = go->AddComponent<engine::SphereCollider>();
        c->radius = radius;
        c->isTrigger = trigger;
        engine::SceneManager::Instance().AddRoot(go);
        return c;
    }
};

}  // namespace physicstest
