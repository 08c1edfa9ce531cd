/*
 * Runs one level attempt from start-up to restart. Start leads into InitGame, which fills GameData
 * step by step and only then raises the start events; Update passes the frame on to subscribers of
 * OnUpdate. RestartGame is reached both from the event and from the debug key, and the reloaded
 * scene begins again at Start. The level index survives a reload because it is kept in the
 * preference store.
 */
#include "game/core/GameManager.h"

#include <string>

#include "engine/analytics/Analytics.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/tools/Screenshot.h"

namespace Brakvale {

void GameManager::Reflect(engine::Fields& f) {
    f.Asset("prefabs", prefabs);
    f.Asset("_levelsSettings", _levelsSettings);
    f.Ref("bulletsParent", bulletsParent);
    f.Ref("bulletHitEffectsParent", bulletHitEffectsParent);
}

void GameManager::Start() {
    InitGame();
}

void GameManager::InitGame() {
    engine::Analytics::Initialize();
    engine::Tweens::Init();
    engine::Tweens::SetCapacity(kTweenCapacity, kSequenceCapacity);

    auto& data = GameData::Instance();
    // Must come before LoadData: it sets the level index to 0 and would wipe a value already
    // loaded.
    data.ReinitAll();
    LoadData();
    // The population step reads the prefabs from GameData, so they have to be in place before
    // PopulateLevel.
    data.SetPrefabs(prefabs.Ptr());
    data.SetLevels(_levelsSettings.Ptr());

    PopulateLevel();

    auto& events = EventSystem::Instance();
    events.MainEvents().RestartGame.Subscribe(this, &GameManager::RestartGame);
    events.MainEvents().GameInitialized.Raise();
    events.MainEvents().GameStarted.Raise();
    events.AnalyticsEvents().LevelStarted.Raise(data.LevelIndex());

    engine::Log::Info("CURRENT LEVEL INDEX = " + std::to_string(data.LevelIndex()));
}

void GameManager::LoadData() {
    auto& data = GameData::Instance();
    if (engine::Prefs::HasKey(kLevelIndexKey)) {
        std::int32_t stored = engine::Prefs::GetInt(kLevelIndexKey);
        // A store edited by hand (or from another build) may name a level we do not have;
        // reading past the level list would crash, so start over from the first level.
        std::size_t count = _levelsSettings ? _levelsSettings->levelModels.size() : 0;
        // With three levels, a stored 2 is accepted, while 3 or -1 falls back to 0 and is written
        // back. Missing settings give a count of 0, so any stored value is replaced by 0.
        if (stored < 0 || static_cast<std::size_t>(stored) >= count) {
            engine::Log::Warning("stored " + std::string(kLevelIndexKey) + " " +
                                 std::to_string(stored) + " names no level; playing level 0");
            stored = 0;
            engine::Prefs::SetInt(kLevelIndexKey, 0);
        }
        data.SetLevelIndex(stored);
    } else {
        data.SetLevelIndex(0);
        engine::Prefs::SetInt(kLevelIndexKey, 0);
    }
}

void GameManager::Update() {
    EventSystem::Instance().MainEvents().OnUpdate.Raise();
    if (engine::Input::GetKeyDown(engine::Key::A)) RestartGame();
    if (engine::Input::GetKeyDown(engine::Key::D)) TakeScreenshot();
}

void GameManager::RestartGame() {
    engine::Log::Info("<color=green>RESTART</color>");
    // Raised before the load so that handlers detach while the old scene's objects still exist.
    EventSystem::Instance().MainEvents().Unsubscribe.Raise();
    auto& scenes = engine::SceneManager::Instance();
    scenes.LoadScene(scenes.ActiveSceneName());
}

void GameManager::OnDisable() {
    // The event hub outlives the scene, so a handler left behind would call into a destroyed
    // manager.
    EventSystem::Instance().MainEvents().RestartGame.Unsubscribe(this, &GameManager::RestartGame);
}

}  // namespace Brakvale
