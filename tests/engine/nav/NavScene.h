/*
 * Builds box levels for the navigation tests. MakeSource makes a detached object, which AddGround
 * and AddBuilding hand to the SceneManager as a root, returning a plain pointer for later changes.
 * NavTest clears the NavMesh cache before and after each test, so a mesh built by one test does
 * not serve the next.
 */
#pragma once
// Small level layouts for the navigation tests.

#include <memory>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "support/EngineFixture.h"

namespace navtest {

using engine::GameObject;
using engine::NavMeshSource;
using engine::NavMeshSourceKind;
using engine::Vec3;

// A detached object carrying one source.
inline std::shared_ptr<GameObject> MakeSource(NavMeshSourceKind kind, Vec3 position, Vec3 size,
                                              const char* name = "Source") {
    auto go = GameObject::Create(name);
    go->transform().SetPosition(position);
    auto* s = go->AddComponent<NavMeshSource>();
    s->kind = kind;
    s->size = size;
    return go;
}

inline GameObject* AddGround(Vec3 position, Vec3 size) {
    return engine::SceneManager::Instance().AddRoot(
        MakeSource(NavMeshSourceKind::Ground, position, size, "Ground"));
}

// A box standing on the ground at (x, z).
inline GameObject* AddBuilding(float x, float z, Vec3 size) {
    // A box is placed by its centre, so half its height puts its base at y = 0: a building 4 high
    // is centred at y = 2.
    return engine::SceneManager::Instance().AddRoot(
        MakeSource(NavMeshSourceKind::Obstacle, {x, size.y * 0.5f, z}, size, "Building"));
}

class NavTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::NavMesh::ClearCache();
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::NavMesh::ClearCache();
    }
};

}  // namespace navtest
