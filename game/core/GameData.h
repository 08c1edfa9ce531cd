#pragma once
// The registry of the running game: designer data in use, level index, current level, hero
// and level description, living townspeople and enemies with their view-to-actor maps, the
// two object pools and the camera's outline effects. A process-wide singleton that is reset
// (never replaced) at every start-up.
//
// A fresh registry holds no collections at all; they exist from the first ReinitAll.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/scene/Handle.h"

namespace engine {
class GameObject;
class VirtualCamera;
class OutlineEffect;
}  // namespace engine

namespace Brakvale {

struct PrefabsSO;
struct LevelsSettings;
struct LevelModel;
class Hero;
class Level;
class Neutral;
class Enemy;
class EnemyView;
class NeutralView;
class Bullet;

class GameData {
  public:
    using NeutralList = std::vector<std::shared_ptr<Neutral>>;
    using EnemyList = std::vector<std::shared_ptr<Enemy>>;
    // Keys compare by object identity.
    using EnemyViewMap = std::unordered_map<const EnemyView*, std::shared_ptr<Enemy>>;
    using NeutralViewMap = std::unordered_map<const NeutralView*, std::shared_ptr<Neutral>>;
    using BulletQueue = std::deque<engine::Handle<Bullet>>;
    using HitEffectQueue = std::deque<engine::Handle<engine::GameObject>>;
    using OutlinerArray = std::vector<engine::Handle<engine::OutlineEffect>>;

    static GameData& Instance();

    void ReinitAll();

    // Properties, in declaration order. Collections are null until the first ReinitAll.
    const std::shared_ptr<const PrefabsSO>& Prefabs() const { return prefabs_; }
    void SetPrefabs(std::shared_ptr<const PrefabsSO> v) { prefabs_ = std::move(v); }
    const std::shared_ptr<const LevelsSettings>& Levels() const { return levels_; }
    void SetLevels(std::shared_ptr<const LevelsSettings> v) { levels_ = std::move(v); }
    const engine::Handle<engine::VirtualCamera>& Cam() const { return cam_; }
    void SetCam(engine::Handle<engine::VirtualCamera> v) { cam_ = std::move(v); }
    const std::shared_ptr<Hero>& CurHero() const { return curHero_; }
    void SetCurHero(std::shared_ptr<Hero> v) { curHero_ = std::move(v); }
    const std::shared_ptr<Level>& CurLevel() const { return curLevel_; }
    void SetCurLevel(std::shared_ptr<Level> v) { curLevel_ = std::move(v); }
    std::int32_t LevelIndex() const { return levelIndex_; }
    void SetLevelIndex(std::int32_t v) { levelIndex_ = v; }
    const std::shared_ptr<NeutralList>& AllNeutrals() const { return allNeutrals_; }
    void SetAllNeutrals(std::shared_ptr<NeutralList> v) { allNeutrals_ = std::move(v); }
    const LevelModel* CurLevelModel() const { return curLevelModel_; }
    void SetCurLevelModel(const LevelModel* v) { curLevelModel_ = v; }
    const std::shared_ptr<EnemyList>& AllEnemies() const { return allEnemies_; }
    void SetAllEnemies(std::shared_ptr<EnemyList> v) { allEnemies_ = std::move(v); }
    const std::shared_ptr<EnemyViewMap>& EnemyViews() const { return enemyViews_; }
    void SetEnemyViews(std::shared_ptr<EnemyViewMap> v) { enemyViews_ = std::move(v); }
    const std::shared_ptr<BulletQueue>& Bullets() const { return bullets_; }
    void SetBullets(std::shared_ptr<BulletQueue> v) { bullets_ = std::move(v); }
    const std::shared_ptr<NeutralViewMap>& NeutralViews() const { return neutralViews_; }
    void SetNeutralViews(std::shared_ptr<NeutralViewMap> v) { neutralViews_ = std::move(v); }
    const std::shared_ptr<HitEffectQueue>& BulletHitEffects() const { return bulletHitEffects_; }
    void SetBulletHitEffects(std::shared_ptr<HitEffectQueue> v) {
        bulletHitEffects_ = std::move(v);
    }
    const std::optional<OutlinerArray>& Outliners() const { return outliners_; }
    void SetOutliners(std::optional<OutlinerArray> v) { outliners_ = std::move(v); }

  private:
    GameData();
    // Runs once, at the first restart; removes itself.
    void Unsubscribe();

    static GameData* instance;

    std::shared_ptr<const PrefabsSO> prefabs_;
    std::shared_ptr<const LevelsSettings> levels_;
    engine::Handle<engine::VirtualCamera> cam_;
    std::shared_ptr<Hero> curHero_;
    std::shared_ptr<Level> curLevel_;
    std::int32_t levelIndex_ = 0;
    std::shared_ptr<NeutralList> allNeutrals_;
    const LevelModel* curLevelModel_ = nullptr;
    std::shared_ptr<EnemyList> allEnemies_;
    std::shared_ptr<EnemyViewMap> enemyViews_;
    std::shared_ptr<BulletQueue> bullets_;
    std::shared_ptr<NeutralViewMap> neutralViews_;
    std::shared_ptr<HitEffectQueue> bulletHitEffects_;
    std::optional<OutlinerArray> outliners_;
};

}  // namespace Brakvale
