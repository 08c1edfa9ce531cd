/*
 * Creates the process's one set of event buses on first use and reports how many handlers the
 * events hold. Instance() builds the object on its first call and hands back the same one
 * afterwards. The constructor allocates all the buses at once, which lets the accessors
 * dereference them without a null check. ForEachEvent hands names and counts to a visitor and
 * changes no subscription.
 */
#include "game/core/EventSystem.h"

namespace Brakvale {

// Null is a constant initialiser, set before any static object's constructor runs, so Instance()
// also works when called during static initialisation.
EventSystem* EventSystem::instance = nullptr;

EventSystem& EventSystem::Instance() {
    // Never destroyed: subscriptions must stay valid until the process ends.
    if (!instance) instance = new EventSystem();
    return *instance;
}

EventSystem::EventSystem()
    : mainEvents_(std::make_unique<MainEventBus>()),
      collisionEvents_(std::make_unique<CollisionEventBus>()),
      playerEvents_(std::make_unique<PlayerEventBus>()),
      uiEvents_(std::make_unique<UiEventBus>()),
      neutralEvents_(std::make_unique<NeutralsEventBus>()),
      analyticsEvents_(std::make_unique<AnalyticsEventBus>()),
      enemyEvents_(std::make_unique<EnemyEventBus>()) {}

void EventSystem::ForEachEvent(
    const std::function<void(const std::string&, std::size_t)>& v) const {
    auto& m = *mainEvents_;
    // Labels use the accessor name, as in MainEvents.Win, while the event itself was constructed
    // as MainEventBus.Win. The list is written by hand: a new event field needs its own line here,
    // or its handlers go uncounted.
    v("MainEvents.GameInitialized", m.GameInitialized.Count());
    v("MainEvents.OnUpdate", m.OnUpdate.Count());
    v("MainEvents.OnFixedUpdate", m.OnFixedUpdate.Count());
    v("MainEvents.Unsubscribe", m.Unsubscribe.Count());
    v("MainEvents.GameStarted", m.GameStarted.Count());
    v("MainEvents.RestartGame", m.RestartGame.Count());
    v("MainEvents.Win", m.Win.Count());
    v("MainEvents.OnLateUpdate", m.OnLateUpdate.Count());
    v("MainEvents.Lose", m.Lose.Count());
    v("MainEvents.StartGame", m.StartGame.Count());
    v("PlayerEvents.KilledAllEnemies", playerEvents_->KilledAllEnemies.Count());
    auto& u = *uiEvents_;
    v("UiEvents.ShowWinScreen", u.ShowWinScreen.Count());
    v("UiEvents.HideStartHintLbl", u.HideStartHintLbl.Count());
    v("UiEvents.ShowLoseScreen", u.ShowLoseScreen.Count());
    v("UiEvents.StartBossTimer", u.StartBossTimer.Count());
    v("UiEvents.StopBossTimer", u.StopBossTimer.Count());
    v("NeutralEvents.NeutralKilled", neutralEvents_->NeutralKilled.Count());
    auto& a = *analyticsEvents_;
    v("AnalyticsEvents.LevelStarted", a.LevelStarted.Count());
    v("AnalyticsEvents.LevelFailed", a.LevelFailed.Count());
    v("AnalyticsEvents.LevelRetry", a.LevelRetry.Count());
    v("AnalyticsEvents.LevelComplete", a.LevelComplete.Count());
    auto& e = *enemyEvents_;
    v("EnemyEvents.HitEnemyPart", e.HitEnemyPart.Count());
    v("EnemyEvents.HitEnemyTors", e.HitEnemyTors.Count());
    v("EnemyEvents.EnemyKilled", e.EnemyKilled.Count());
}

}  // namespace Brakvale
