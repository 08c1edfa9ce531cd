#pragma once
// The hub of the game's seven event buses: a process-wide singleton that outlives every scene
// reload, and every subscription on it. Subscribers detach themselves (scene components when
// disabled, actors in DeInit on Unsubscribe).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Handle.h"
#include "game/core/Event.h"
#include "game/core/Types.h"

namespace Brakvale {

class Neutral;
class EnemyView;
class EnemyPartTarget;

class EventSystem {
  public:
    class MainEventBus {
      public:
        Event<> GameInitialized;
        Event<> OnUpdate;
        Event<> OnFixedUpdate;
        Event<> Unsubscribe;
        Event<> GameStarted;
        Event<> RestartGame;
        Event<> Win;
        Event<> OnLateUpdate;
        Event<> Lose;
        Event<> StartGame;
    };
    class CollisionEventBus {};
    class PlayerEventBus {
      public:
        Event<> KilledAllEnemies;
    };
    class UiEventBus {
      public:
        Event<> ShowWinScreen;
        Event<> HideStartHintLbl;
        Event<> ShowLoseScreen;
        Event<> StartBossTimer;
        Event<> StopBossTimer;
    };
    class NeutralsEventBus {
      public:
        Event<std::shared_ptr<Neutral>> NeutralKilled;
    };
    class AnalyticsEventBus {
      public:
        Event<std::int32_t> LevelStarted;
        Event<std::int32_t> LevelFailed;
        Event<std::int32_t> LevelRetry;
        Event<std::int32_t> LevelComplete;
    };
    class EnemyEventBus {
      public:
        Event<engine::Handle<EnemyView>, engine::Handle<EnemyPartTarget>, Vec3> HitEnemyPart;
        Event<engine::Handle<EnemyView>> HitEnemyTors;
        Event<> EnemyKilled;
    };

    static EventSystem& Instance();

    MainEventBus& MainEvents() { return *mainEvents_; }
    CollisionEventBus& CollisionEvents() { return *collisionEvents_; }
    PlayerEventBus& PlayerEvents() { return *playerEvents_; }
    UiEventBus& UiEvents() { return *uiEvents_; }
    NeutralsEventBus& NeutralEvents() { return *neutralEvents_; }
    AnalyticsEventBus& AnalyticsEvents() { return *analyticsEvents_; }
    EnemyEventBus& EnemyEvents() { return *enemyEvents_; }

    // Every event field as "Bus.Field" with its handler count, in declaration order
    // (diagnostics and tests: nothing may leak across restarts).
    void ForEachEvent(const std::function<void(const std::string&, std::size_t)>& visit) const;

  private:
    EventSystem();
    static EventSystem* instance;

    std::unique_ptr<MainEventBus> mainEvents_;
    std::unique_ptr<CollisionEventBus> collisionEvents_;
    std::unique_ptr<PlayerEventBus> playerEvents_;
    std::unique_ptr<UiEventBus> uiEvents_;
    std::unique_ptr<NeutralsEventBus> neutralEvents_;
    std::unique_ptr<AnalyticsEventBus> analyticsEvents_;
    std::unique_ptr<EnemyEventBus> enemyEvents_;
};

}  // namespace Brakvale
