#pragma once
// Play that keeps creating subscribers, the way waves and shots do: every frame a routine, a
// tween's completion and a delayed task each make a plain actor that subscribes to the buses
// and detaches on Unsubscribe. Add a SubscriberSpawner to a running scene and restart in the
// middle of it: an actor made after Unsubscribe has been raised would never detach.

#include <memory>

#include "engine/scene/Component.h"
#include "engine/time/DelayedTasks.h"
#include "engine/time/Routine.h"
#include "engine/tween/Tween.h"
#include "game/core/EventSystem.h"

namespace testsupport {

class ProbeActor : public std::enable_shared_from_this<ProbeActor> {
  public:
    static void Make() {
        auto a = std::make_shared<ProbeActor>();
        auto& events = Brakvale::EventSystem::Instance();
        events.MainEvents().OnUpdate.Subscribe(a, &ProbeActor::Tick);
        events.EnemyEvents().EnemyKilled.Subscribe(a, &ProbeActor::Tick);
        events.MainEvents().Unsubscribe.Subscribe(a, &ProbeActor::DeInit);
    }
    void Tick() {}
    void DeInit() {
        auto self = shared_from_this();
        auto& events = Brakvale::EventSystem::Instance();
        events.MainEvents().OnUpdate.Unsubscribe(self, &ProbeActor::Tick);
        events.EnemyEvents().EnemyKilled.Unsubscribe(self, &ProbeActor::Tick);
        events.MainEvents().Unsubscribe.Unsubscribe(self, &ProbeActor::DeInit);
    }
};

class SubscriberSpawner final : public engine::ComponentOf<SubscriberSpawner> {
  public:
    static constexpr const char* kTypeName = "SubscriberSpawner";

  protected:
    void Start() override {
        StartRoutine(EveryFrame());
        ArmTween();
        ArmTask();
    }

  private:
    engine::Routine EveryFrame() {
        for (;;) {
            co_await engine::NextFrame{};
            ProbeActor::Make();
        }
    }
    // Unbound, like a shot's flight: only the engine can stop it.
    static void ArmTween() {
        engine::Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 0.0f).OnComplete([] {
            ProbeActor::Make();
            ArmTween();
        });
    }
    static void ArmTask() {
        engine::DelayedTasks::After(0, [] {
            ProbeActor::Make();
            ArmTask();
        });
    }
};

}  // namespace testsupport
