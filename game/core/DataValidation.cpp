/*
 * Checks the game's data from the scene inwards and stops at the first error. ValidateGameData
 * applies the object rules to the scene, finds the GameManager and the main camera, and follows
 * the manager's references to the template asset and the level list. Those are checked for
 * completeness before the object rules run on the templates. Site joins a component to its file,
 * so that field probes and errors share one path. Whether a boss step exists is learned while
 * reading the levels and decides the last check, on the main camera.
 */
#include "game/core/DataValidation.h"

#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/assets/DataError.h"
#include "engine/camera/Camera.h"
#include "engine/camera/OutlineEffect.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/log/Log.h"
#include "engine/scene/FieldProbe.h"
#include "game/core/DataObjectRules.h"
#include "game/core/DataPaths.h"
#include "game/core/GameManager.h"
#include "game/level/Building.h"
#include "game/level/LevelView.h"

namespace Brakvale {
namespace {

using engine::DataError;

// These are minimums: longer lists are accepted. kNeutrals serves both for the townsperson bodies
// and for the stands of a level whose townspeople stay in place.
constexpr std::size_t kLevelCount = 3;
constexpr std::size_t kNeutrals = 8;
constexpr std::size_t kEnemyTypes = 4;
constexpr std::size_t kBossOutliners = 2;
// Past these a value is possible but surely a slip of the keyboard: a warning, not an error.
constexpr std::int32_t kManyEnemies = 1000;
constexpr float kLongDelay = 3600;

// Only logs, so validation goes on after it; the text has the same file and field layout as a
// thrown DataError.
void WarnAbsurd(const std::string& file, const std::string& field, const std::string& value,
                const std::string& limit) {
    engine::Log::Warning(
        "data: " + DataError::Format(
                       file, field, value + " is more than " + limit + "; check that it is meant"));
}

// A component of a template, with where it came from.
struct Site {
    engine::Component* component;
    std::string file;
    // Left null for a template, whose paths then start at "$" instead of "$.objects[i]".
    const std::vector<std::shared_ptr<engine::GameObject>>* sceneRoots = nullptr;

    std::string Field(const std::string& name) const {
        return ComponentPath(*component, sceneRoots) + "." + name;
    }
    [[noreturn]] void Fail(const std::string& field, const std::string& why) const {
        throw DataError(file, Field(field), why);
    }
    // Tests single references only. A name for which the probe returns nothing, or which is a list
    // or a plain value, is passed over without an error, so these names must follow any renaming
    // of the component's fields.
    void RequireSet(std::initializer_list<const char*> fields) const {
        for (const char* f : fields) {
            auto s = engine::ProbeField(*component, f);
            if (s && s->isReference && !s->isList && !s->isSet)
                Fail(f, std::string("missing: ") + component->TypeName() + " needs it");
        }
    }
    // Length is tested first, then the entries: a list that is long enough still fails if one of
    // its entries is null. A field that is not a list is passed over.
    void RequireEntries(const char* field, std::size_t atLeast, const std::string& why) const {
        auto s = engine::ProbeField(*component, field);
        if (!s || !s->isList) return;
        if (s->count < atLeast) Fail(field, why + " (found " + std::to_string(s->count) + ")");
        if (s->nullEntries > 0) Fail(field, "every entry must name an object");
    }
};

template <class T>
Site RootSite(const engine::Prefab<T>& p) {
    return {p.Get(), engine::Assets::FullPath(p.path())};
}

void ValidatePrefabs(const PrefabsSO& p, const std::string& file) {
    auto missing = [&](const char* field, bool set) {
        if (!set) throw DataError(file, std::string("$.") + field, "missing template");
    };
    // These tests come first because the code below dereferences the templates to look at their
    // fields.
    missing("heroPrefab", bool(p.heroPrefab));
    missing("neutralPrefab", bool(p.neutralPrefab));
    missing("enemyViewPrefab", bool(p.enemyViewPrefab));
    missing("bulletPrefab", bool(p.bulletPrefab));
    missing("bulletHitEffectPrefab", bool(p.bulletHitEffectPrefab));
    missing("neutralAvatarPrefab", bool(p.neutralAvatarPrefab));
    if (p.neutralModelPrefabs.size() < kNeutrals)
        throw DataError(
            file, "$.neutralModelPrefabs",
            "at least eight townsperson bodies are needed, one per townsperson (found " +
                std::to_string(p.neutralModelPrefabs.size()) + ")");
    if (p.enemyModelPrefabs.size() < kEnemyTypes)
        throw DataError(
            file, "$.enemyModelPrefabs",
            "four enemy bodies are needed, in the order normal, withClub, fire, boss (found " +
                std::to_string(p.enemyModelPrefabs.size()) + ")");

    Site hero = RootSite(p.heroPrefab);
    hero.RequireSet(
        {"idleCam", "fireCam", "firePos", "curWeapon", "aimCross", "aimGlass", "rendToFade"});
    // Must stay after RequireSet, which throws when fireCam is unset; this line dereferences it.
    if (!p.heroPrefab.Get()->fireCam->GetComponent<engine::CameraNoise>())
        hero.Fail("fireCam", "the fire camera needs a CameraNoise for the shot shake");
    RootSite(p.enemyViewPrefab).RequireSet({"agent", "col", "trigger", "triggerCol"});
    Site neutral = RootSite(p.neutralPrefab);
    neutral.RequireSet({"agent", "bigTrigger"});
    neutral.RequireEntries("fearEmojis", 1, "every townsperson needs at least one fear marker");
    neutral.RequireEntries("happyEmojis", 1, "every townsperson needs at least one happy marker");
    for (auto& m : p.neutralModelPrefabs) RootSite(m).RequireSet({"anim"});
    // The place in the list is the enemy type, so the order of the bodies matters: the entry at
    // the index of EnemyType::boss needs a hand and a health bar, the others need dynamite.
    // Entries past the fourth are not probed here.
    for (std::size_t i = 0; i < kEnemyTypes; ++i) {
        Site model = RootSite(p.enemyModelPrefabs[i]);
        model.RequireSet({"anim", "model", "ragDoll"});
        if (i == static_cast<std::size_t>(EnemyType::boss)) {
            model.RequireSet({"bossHand", "healthBarBar"});
        } else {
            model.RequireSet({"dynamite"});
        }
    }
    RootSite(p.bulletPrefab).RequireSet({"trigger"});
}

// The number of destinations depends on the level that uses the template: eight when its
// townspeople stand still, otherwise one.
void ValidateLevelTemplate(const engine::Prefab<LevelView>& t, bool standing) {
    Site level = RootSite(t);
    level.RequireEntries("spawnPoints", 1, "a level needs at least one townsperson spawn point");
    level.RequireEntries("destinations", standing ? kNeutrals : 1,
                         standing ? "a level of standing townspeople needs at least eight stands"
                                  : "a level needs at least one destination");
    level.RequireEntries("enemiesSpawnPoints", 1, "a level needs at least one enemy spawn point");
    level.RequireSet({"grabbedNeutralsDestPos"});
    // The fire takes windows in the order of fireEffects and hides the window it lights.
    for (const auto& b : t.Get()->allBuildings) {
        Building* house = b.Get();
        // Spare windows do no harm: 5 windows with 3 fireEffects pass, 2 windows with 3
        // fireEffects throw. Empty building entries are skipped.
        if (!house || house->windows.size() >= house->fireEffects.size()) continue;
        Site{house, level.file}.Fail(
            "windows", "a house needs a window for each of its fireEffects (" +
                           std::to_string(house->windows.size()) + " windows, " +
                           std::to_string(house->fireEffects.size()) + " fireEffects)");
    }
}

// hasBossStep is only ever raised to true here, so the caller must set it to false beforehand.
void ValidateLevels(const LevelsSettings& levels, const PrefabsSO& prefabs,
                    const std::string& levelsFile, bool& hasBossStep) {
    if (levels.levelModels.size() < kLevelCount)
        throw DataError(levelsFile, "$.levelModels",
                        "at least three level descriptions are needed (found " +
                            std::to_string(levels.levelModels.size()) + ")");
    for (std::size_t i = 0; i < levels.levelModels.size(); ++i) {
        const LevelModel& m = levels.levelModels[i];
        std::string at = "$.levelModels[" + std::to_string(i) + "]";
        // With 3 level templates the ids 0 to 2 pass, while -1 and 3 throw. The indexing of
        // levelPrefabs at the end of the loop relies on this test.
        if (m.prefabId < 0 || static_cast<std::size_t>(m.prefabId) >= prefabs.levelPrefabs.size())
            throw DataError(levelsFile, at + ".prefabId",
                            "no level template " + std::to_string(m.prefabId) +
                                " (levelPrefabs has " +
                                std::to_string(prefabs.levelPrefabs.size()) + ")");
        for (std::size_t s = 0; s < m.steps.size(); ++s) {
            const LevelStep& step = m.steps[s];
            std::string sat = at + ".steps[" + std::to_string(s) + "]";
            // The finiteness test is needed beside the comparison: NaN < 0 is false, so a NaN
            // delay would otherwise get through, as would positive infinity.
            if (!std::isfinite(step.delay) || step.delay < 0)
                throw DataError(levelsFile, sat + ".delay",
                                "must be a number of seconds, 0 or more");
            if (step.enemiesCount < 0)
                throw DataError(levelsFile, sat + ".enemiesCount", "must be 0 or more");
            // The limit itself is still quiet: 1000 enemies pass silently, 1001 give a warning.
            if (step.enemiesCount > kManyEnemies)
                WarnAbsurd(levelsFile, sat + ".enemiesCount", std::to_string(step.enemiesCount),
                           std::to_string(kManyEnemies) + " enemies in one step");
            if (step.delay > kLongDelay)
                WarnAbsurd(levelsFile, sat + ".delay", std::to_string(step.delay) + " s",
                           std::to_string(static_cast<int>(kLongDelay)) + " s");
            // A boss step with a count of 0 spawns no boss, so it puts no demand on the camera.
            if (step.enemyType == EnemyType::boss && step.enemiesCount > 0) hasBossStep = true;
        }
        // Runs once per level rather than once per template, because two levels may share a
        // template and differ in whether their townspeople stay.
        ValidateLevelTemplate(prefabs.levelPrefabs[static_cast<std::size_t>(m.prefabId)],
                              m.stayingNeutrals);
    }
}

template <class T>
void CheckTemplate(const engine::Prefab<T>& p) {
    // An unset template is skipped, which lets a levelPrefabs slot that no level uses stay empty.
    // The null root list marks the object as coming from a template file.
    if (p.root()) CheckObjectTree(*p.root(), engine::Assets::FullPath(p.path()), nullptr);
}

// Covers the whole asset, including level templates that no level names and enemy bodies past the
// fourth, which the checks above do not look into.
void CheckTemplates(const PrefabsSO& p) {
    CheckTemplate(p.heroPrefab);
    for (auto& t : p.levelPrefabs) CheckTemplate(t);
    CheckTemplate(p.neutralPrefab);
    for (auto& t : p.neutralModelPrefabs) CheckTemplate(t);
    CheckTemplate(p.enemyViewPrefab);
    for (auto& t : p.enemyModelPrefabs) CheckTemplate(t);
    CheckTemplate(p.bulletPrefab);
    CheckTemplate(p.bulletHitEffectPrefab);
    CheckTemplate(p.neutralAvatarPrefab);
}

}  // namespace

void ValidateSceneObjects(const std::vector<std::shared_ptr<engine::GameObject>>& roots,
                          const std::string& sceneFile) {
    // Passing the whole root list lets an error name the root by its place, as in $.objects[2].
    for (auto& r : roots) CheckObjectTree(*r, sceneFile, &roots);
}

void ValidateGameData(const std::vector<std::shared_ptr<engine::GameObject>>& roots,
                      const std::string& sceneFile) {
    // Runs before the search below, so a broken layer, tag or size is reported ahead of a missing
    // GameManager or camera.
    ValidateSceneObjects(roots, sceneFile);
    GameManager* gm = nullptr;
    engine::GameObject* mainCamera = nullptr;
    // An explicit stack takes the last pushed object first: with roots A and B, the whole of B is
    // searched before A. The first match found is kept, so with two GameManagers the one under B
    // is used.
    std::vector<engine::GameObject*> stack;
    for (auto& r : roots) stack.push_back(r.get());
    while (!stack.empty()) {
        engine::GameObject* g = stack.back();
        stack.pop_back();
        if (!gm) gm = g->GetComponent<GameManager>();
        // The tag and the Camera must be on the same object; a tagged parent with the Camera on a
        // child does not count.
        if (!mainCamera && g->CompareTag("MainCamera") && g->GetComponent<engine::Camera>())
            mainCamera = g;
        for (auto& c : g->transform().Children()) stack.push_back(c.get());
    }
    if (!gm) throw DataError(sceneFile, "$.objects", "the scene has no GameManager");
    Site site{gm, sceneFile, &roots};
    // Both assets are dereferenced below, so they have to be confirmed before their paths are
    // read.
    if (!gm->prefabs) site.Fail("prefabs", "missing: the template asset");
    if (!gm->_levelsSettings) site.Fail("_levelsSettings", "missing: the level list");
    site.RequireSet({"bulletsParent", "bulletHitEffectsParent"});
    if (!mainCamera)
        throw DataError(sceneFile, "$.objects",
                        "no main camera (an object tagged MainCamera with a Camera)");

    // Errors inside the two assets must name the asset's own file, not the scene that refers to
    // it.
    std::string prefabsFile = engine::Assets::FullPath(gm->prefabs.path());
    std::string levelsFile = engine::Assets::FullPath(gm->_levelsSettings.path());
    ValidatePrefabs(*gm->prefabs, prefabsFile);
    bool hasBossStep = false;
    ValidateLevels(*gm->_levelsSettings, *gm->prefabs, levelsFile, hasBossStep);
    CheckTemplates(*gm->prefabs);
    // One OutlineEffect fails and two pass, but only when some level has a boss step with enemies
    // in it; otherwise the camera needs none.
    if (hasBossStep && mainCamera->GetComponents<engine::OutlineEffect>().size() < kBossOutliners)
        throw DataError(
            sceneFile, ObjectPath(*mainCamera, &roots) + ".components",
            "a level has a boss step, so the main camera needs at least two OutlineEffect "
            "components (the boss pulses the second)");
}

}  // namespace Brakvale
