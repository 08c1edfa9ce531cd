#pragma once
// Puts the engine back into a blank state around each test, and fails the test when an error
// line is logged that the test did not expect (ExpectErrors).

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/log/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace testsupport {

constexpr double kDt = 1.0 / 60.0;

class EngineTest : public ::testing::Test {
  protected:
    ~EngineTest() override {
        if (errorSink_) engine::Log::RemoveSink(errorSink_);
    }
    void SetUp() override {
        engine::Engine::Reset();
        if (!errorSink_)
            errorSink_ = engine::Log::AddSink([this](engine::LogLevel level, std::string_view m) {
                if (level == engine::LogLevel::Error) errorLines_.emplace_back(m);
            });
    }
    void TearDown() override {
        engine::Engine::Reset();
        std::string lines;
        for (const auto& l : errorLines_) lines += "\n  " + l;
        EXPECT_EQ(static_cast<int>(errorLines_.size()), expectedErrors_)
            << "error lines logged:" << lines;
        errorLines_.clear();
        expectedErrors_ = 0;
    }

    // The test expects `n` more error lines (game code that throws logs one per call).
    void ExpectErrors(int n) { expectedErrors_ = n; }
    // The error lines logged so far, which the test thereby expects; they are not kept.
    std::vector<std::string> TakeErrorLines() { return std::exchange(errorLines_, {}); }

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

  private:
    int errorSink_ = 0;
    int expectedErrors_ = 0;
    std::vector<std::string> errorLines_;
};

}  // namespace testsupport
