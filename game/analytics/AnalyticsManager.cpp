/*
 * Passes four level events from the analytics event bus on to Analytics::Progression, each with
 * its own status and the name built from the level number. The subscriptions last from OnEnable to
 * OnDisable. Nothing is stored or filtered here, so an event raised twice is reported twice.
 */
#include "game/analytics/AnalyticsManager.h"

#include "engine/analytics/Analytics.h"
#include "game/core/EventSystem.h"

namespace Brakvale {

using engine::Analytics;
using engine::ProgressionStatus;

// The number goes in as it comes, without padding or offset: level 3 gives "Level_3". All four
// handlers use this name, so a level's start and its outcome match.
std::string AnalyticsManager::ProgressionName(std::int32_t level) {
    return "Level_" + std::to_string(level);
}

void AnalyticsManager::OnEnable() {
    auto& bus = EventSystem::Instance().AnalyticsEvents();
    bus.LevelStarted.Subscribe(this, &AnalyticsManager::LevelStarted);
    bus.LevelComplete.Subscribe(this, &AnalyticsManager::LevelComplete);
    bus.LevelFailed.Subscribe(this, &AnalyticsManager::LevelFailed);
    bus.LevelRetry.Subscribe(this, &AnalyticsManager::LevelRetry);
}

// Keep this list the mirror of OnEnable: an event left out here would stay subscribed with this
// object after it is disabled.
void AnalyticsManager::OnDisable() {
    auto& bus = EventSystem::Instance().AnalyticsEvents();
    bus.LevelStarted.Unsubscribe(this, &AnalyticsManager::LevelStarted);
    bus.LevelComplete.Unsubscribe(this, &AnalyticsManager::LevelComplete);
    bus.LevelFailed.Unsubscribe(this, &AnalyticsManager::LevelFailed);
    bus.LevelRetry.Unsubscribe(this, &AnalyticsManager::LevelRetry);
}

void AnalyticsManager::LevelStarted(std::int32_t level) {
    Analytics::Progression(ProgressionStatus::Start, ProgressionName(level));
}

void AnalyticsManager::LevelComplete(std::int32_t level) {
    Analytics::Progression(ProgressionStatus::Complete, ProgressionName(level));
}

void AnalyticsManager::LevelFailed(std::int32_t level) {
    Analytics::Progression(ProgressionStatus::Fail, ProgressionName(level));
}

void AnalyticsManager::LevelRetry(std::int32_t level) {
    Analytics::Progression(ProgressionStatus::Attempts, ProgressionName(level));
}

}  // namespace Brakvale
