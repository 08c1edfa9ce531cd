#pragma once
// Puts the engine back into a blank state around each test.

#include <gtest/gtest.h>

#include "engine/runtime/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace testsupport {

constexpr double kDt = 1.0 / 60.0;

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Engine::Reset(); }
    void TearDown() override { engine::Engine::Reset(); }

    static void Frames(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) engine::Engine::Frame(dt);
    }
    // Runs as many whole frames as fit into `seconds` of game time.
    static void RunFor(double seconds, double dt = kDt) {
        double end = engine::Time::Now() + seconds;
        while (engine::Time::Now() + dt <= end + 1e-9) engine::Engine::Frame(dt);
    }
    static engine::GameObject* Spawn(const std::string& name = "Obj") {
        return engine::SceneManager::Instance().AddRoot(engine::GameObject::Create(name));
    }
};

}  // namespace testsupport
