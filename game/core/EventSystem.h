/*
 * Callers reach an event in two steps, a bus accessor on Instance() and then the public Event
 * field, on which they subscribe, unsubscribe or raise. The template arguments of a field are what
 * its raiser passes and its handlers receive, and the braced names label those arguments in the
 * same order. The buses are built together with the hub and never replaced, so a reference to a
 * bus stays good for the rest of the process.
 */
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
        // GameManager raises this once the level is populated and follows it directly with
        // GameStarted, so handlers of either find the level, the hero and the pools in GameData.
        Event<> GameInitialized{"MainEventBus.GameInitialized"};
        Event<> OnUpdate{"MainEventBus.OnUpdate", kPerFrame};
        Event<> OnFixedUpdate{"MainEventBus.OnFixedUpdate", kPerFrame};
        // The teardown signal. GameManager::RestartGame raises it just before reloading the scene,
        // and the engine's tearDown hook raises it too; handlers let go of what they hold, as
        // GameData does.
        Event<> Unsubscribe{"MainEventBus.Unsubscribe"};
        Event<> GameStarted{"MainEventBus.GameStarted"};
        // Raising this asks for a restart: GameManager's handler then raises Unsubscribe and
        // reloads the active scene.
        Event<> RestartGame{"MainEventBus.RestartGame"};
        Event<> Win{"MainEventBus.Win"};
        Event<> OnLateUpdate{"MainEventBus.OnLateUpdate", kPerFrame};
        Event<> Lose{"MainEventBus.Lose"};
        Event<> StartGame{"MainEventBus.StartGame"};
    };
    class CollisionEventBus {};
    class PlayerEventBus {
      public:
        Event<> KilledAllEnemies{"PlayerEventBus.KilledAllEnemies"};
    };
    class UiEventBus {
      public:
        Event<> ShowWinScreen{"UiEventBus.ShowWinScreen"};
        Event<> HideStartHintLbl{"UiEventBus.HideStartHintLbl"};
        Event<> ShowLoseScreen{"UiEventBus.ShowLoseScreen"};
        Event<> StartBossTimer{"UiEventBus.StartBossTimer"};
        Event<> StopBossTimer{"UiEventBus.StopBossTimer"};
    };
    class NeutralsEventBus {
      public:
        // Carries the actor itself as a shared pointer, where the enemy events carry handles to
        // scene components.
        Event<std::shared_ptr<Neutral>> NeutralKilled{"NeutralsEventBus.NeutralKilled",
                                                      {"neutral"}};
    };
    class AnalyticsEventBus {
      public:
        // GameManager passes the level index, which counts from 0, so the first level is reported
        // as 0.
        Event<std::int32_t> LevelStarted{"AnalyticsEventBus.LevelStarted", {"level"}};
        Event<std::int32_t> LevelFailed{"AnalyticsEventBus.LevelFailed", {"level"}};
        Event<std::int32_t> LevelRetry{"AnalyticsEventBus.LevelRetry", {"level"}};
        Event<std::int32_t> LevelComplete{"AnalyticsEventBus.LevelComplete", {"level"}};
    };
    class EnemyEventBus {
      public:
        // The labels must stay in step with the types. In a trace the first handle becomes an
        // enemy id, but the second becomes the name of its part type.
        Event<engine::Handle<EnemyView>, engine::Handle<EnemyPartTarget>, Vec3> HitEnemyPart{
            "EnemyEventBus.HitEnemyPart", {"enemy", "part", "point"}};
        Event<engine::Handle<EnemyView>> HitEnemyTors{"EnemyEventBus.HitEnemyTors", {"enemy"}};
        Event<> EnemyKilled{"EnemyEventBus.EnemyKilled"};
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
    // Private, so that Instance() is the only way to obtain a hub and no second set of buses can
    // split raisers from subscribers.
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
