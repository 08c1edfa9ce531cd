/*
 * Creates the process-wide registry and empties it between level attempts. ReinitAll prepares it
 * for a new attempt, while the Unsubscribe handler lets go of the old attempt's objects at
 * teardown.
 */
#include "game/core/GameData.h"

#include "game/core/ActorIds.h"
#include "game/core/EventSystem.h"

namespace Brakvale {

GameData* GameData::instance = nullptr;

GameData& GameData::Instance() {
    // Never destroyed: it outlives every scene and is only reset.
    if (!instance) instance = new GameData();
    return *instance;
}

GameData::GameData() {
    EventSystem::Instance().MainEvents().Unsubscribe.Subscribe(this, &GameData::Unsubscribe);
}

// Leaves prefabs_, levels_ and curLevelModel_ as they were; GameManager sets them again later in
// the same start-up.
void GameData::ReinitAll() {
    cam_ = nullptr;
    curHero_ = nullptr;
    curLevel_ = nullptr;
    levelIndex_ = 0;
    // New collections instead of clear(), so these are non-null from here on and a shared pointer
    // kept from the last attempt cannot see the new contents.
    allNeutrals_ = std::make_shared<NeutralList>();
    allEnemies_ = std::make_shared<EnemyList>();
    enemyViews_ = std::make_shared<EnemyViewMap>();
    bullets_ = std::make_shared<BulletQueue>();
    neutralViews_ = std::make_shared<NeutralViewMap>();
    bulletHitEffects_ = std::make_shared<HitEffectQueue>();
    outliners_.reset();
    // Trace ids count from 0 again in every attempt.
    ActorIds::Reset();
}

void GameData::Unsubscribe() {
    cam_ = nullptr;
    curHero_ = nullptr;
    curLevel_ = nullptr;
    levelIndex_ = 0;
    // Still null if the teardown comes before the first ReinitAll.
    if (allNeutrals_) allNeutrals_->clear();
    if (allEnemies_) allEnemies_->clear();
    if (enemyViews_) enemyViews_->clear();
    if (bullets_) bullets_->clear();
    if (neutralViews_) neutralViews_->clear();
    if (bulletHitEffects_) bulletHitEffects_->clear();
    outliners_.reset();
    // Later teardowns skip this handler, so from then on ReinitAll alone does the resetting.
    EventSystem::Instance().MainEvents().Unsubscribe.Unsubscribe(this, &GameData::Unsubscribe);
}

}  // namespace Brakvale
