// The designer data the game ships with: every file loads, and the templates and scenes hold
// what the game code relies on without checking (tags, layers, references, counts, places).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/OutlineEffect.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/physics/Collider.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/ui/SpriteSheet.h"
#include "engine/ui/Widgets.h"
#include "game/analytics/AnalyticsManager.h"
#include "game/core/CollisionCatcher.h"
#include "game/core/GameManager.h"
#include "game/core/LevelsSettings.h"
#include "game/core/PrefabsSO.h"
#include "game/enemies/EnemyModel.h"
#include "game/enemies/EnemyView.h"
#include "game/level/Dynamite.h"
#include "game/level/GasBallon.h"
#include "game/level/InBuildingNeutral.h"
#include "game/level/LevelCompleteActions.h"
#include "game/level/LevelsStepController.h"
#include "game/neutrals/NeutralModel.h"
#include "game/tools/PhotoSceneManager.h"
#include "game/ui/UIManager.h"
#include "support/GameFixture.h"

namespace {

using engine::GameObject;

// Every object of a tree, depth first.
void ForEachObject(GameObject& root, const std::function<void(GameObject&)>& fn) {
    // The object itself comes before its children, so a visitor meets a parent first. A return
    // inside the visitor ends the work for that one object, and the walk still goes on into its
    // children.
    fn(root);
    for (auto& c : root.transform().Children()) ForEachObject(*c, fn);
}

// Climbs from maybeChild through its parents and compares transform addresses, so depth doesn't
// matter. The climb starts at the object's own transform, so an object counts as inside itself.
bool IsInside(const GameObject& holder, const GameObject& maybeChild) {
    for (const engine::Transform* t = &maybeChild.transform(); t; t = t->parent())
        if (t == &holder.transform()) return true;
    return false;
}

// gtest builds a new fixture object for each test, so both assets are loaded again before each
// one. The tests read them through the references kept here.
class ShippedDataTest : public testsupport::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        prefabs.Load("prefabs.json");
        levels.Load("levels.json");
    }

    // Every template the asset names, with a label for failure messages.
    std::vector<std::pair<std::string, GameObject*>> AllTemplates() const {
        // Returns raw root pointers which the list doesn't own; prefabs has to stay loaded while
        // they are used. Callers dereference them unchecked and so rely on the templates having
        // loaded, which EveryTemplateLoadsWithItsRootComponent tests.
        const auto& p = *prefabs;
        std::vector<std::pair<std::string, GameObject*>> out = {
            {p.heroPrefab.path(), p.heroPrefab.root()},
            {p.neutralPrefab.path(), p.neutralPrefab.root()},
            {p.enemyViewPrefab.path(), p.enemyViewPrefab.root()},
            {p.bulletPrefab.path(), p.bulletPrefab.root()},
            {p.bulletHitEffectPrefab.path(), p.bulletHitEffectPrefab.root()},
            {p.neutralAvatarPrefab.path(), p.neutralAvatarPrefab.root()}};
        // The three lists can grow in the data without a change here. A new single template field
        // has to be added to the initializer above by hand, or the tree-walking tests won't visit
        // it.
        for (auto& t : p.levelPrefabs) out.push_back({t.path(), t.root()});
        for (auto& t : p.neutralModelPrefabs) out.push_back({t.path(), t.root()});
        for (auto& t : p.enemyModelPrefabs) out.push_back({t.path(), t.root()});
        return out;
    }

    engine::AssetRef<Brakvale::PrefabsSO> prefabs;
    engine::AssetRef<Brakvale::LevelsSettings> levels;
};

TEST_F(ShippedDataTest, EveryTemplateLoadsWithItsRootComponent) {
    const auto& p = *prefabs;
    EXPECT_NE(p.heroPrefab.Get(), nullptr);
    EXPECT_NE(p.neutralPrefab.Get(), nullptr);
    EXPECT_NE(p.enemyViewPrefab.Get(), nullptr);
    EXPECT_NE(p.bulletPrefab.Get(), nullptr);
    EXPECT_TRUE(p.bulletHitEffectPrefab);
    // ASSERT rather than EXPECT, because the next line reads a field through this pointer.
    ASSERT_NE(p.neutralAvatarPrefab.Get(), nullptr);
    EXPECT_TRUE(p.neutralAvatarPrefab.Get()->neutralImage);
    // With an empty list the loop below would pass without testing anything.
    ASSERT_FALSE(p.levelPrefabs.empty());
    for (auto& t : p.levelPrefabs) EXPECT_NE(t.Get(), nullptr) << t.path();
    // One body per townsperson, one per enemy type in EnemyType order.
    ASSERT_GE(p.neutralModelPrefabs.size(), 8u);
    for (auto& t : p.neutralModelPrefabs) EXPECT_NE(t.Get(), nullptr) << t.path();
    // An exact count, as EnemyBodiesHaveWhatTheirTypeNeeds indexes this list with types 0 to 3.
    ASSERT_EQ(p.enemyModelPrefabs.size(), 4u);
    for (auto& t : p.enemyModelPrefabs) EXPECT_NE(t.Get(), nullptr) << t.path();
}

TEST_F(ShippedDataTest, LevelListFitsTheTemplates) {
    // The level index wraps after the third level.
    ASSERT_GE(levels->levelModels.size(), 3u);
    for (const auto& m : levels->levelModels) {
        SCOPED_TRACE("level " + std::to_string(m.levelIndex));
        // prefabId is an index into levelPrefabs. The sign is tested before the cast, since -1 as
        // a size_t would become a huge number. With three templates, ids 0, 1 and 2 pass and 3
        // stops the test before the lookup below.
        ASSERT_GE(m.prefabId, 0);
        ASSERT_LT(static_cast<std::size_t>(m.prefabId), prefabs->levelPrefabs.size());
        const auto* view = prefabs->levelPrefabs[static_cast<std::size_t>(m.prefabId)].Get();
        EXPECT_FALSE(view->spawnPoints.empty());
        EXPECT_FALSE(view->enemiesSpawnPoints.empty());
        EXPECT_FALSE(view->destinations.empty());
        // Standing townspeople each take a stand of their own.
        if (m.stayingNeutrals) {
            // Eight is also the least number of townsperson bodies that
            // EveryTemplateLoadsWithItsRootComponent accepts, so the two limits belong together.
            EXPECT_GE(view->destinations.size(), 8u);
        }
        EXPECT_FALSE(m.steps.empty());
    }
    // The boss countdown pulses the camera's second outline; some level must show it.
    bool boss = false;
    // One boss step in one level is enough; the flag stays true once it has been set.
    for (const auto& m : levels->levelModels)
        for (const auto& s : m.steps) boss = boss || s.enemyType == Brakvale::EnemyType::boss;
    EXPECT_TRUE(boss);
}

// Whatever the sight or a blast can hit lies on "Enemy", and its tag names the component on
// the collider's own object. Anything else on that layer would swallow shots.
TEST_F(ShippedDataTest, ShootableCollidersCarryTheirTagAndComponent) {
    const int enemyLayer = engine::Layers::NameToLayer("Enemy");
    int shootables = 0;
    for (auto& [path, root] : AllTemplates()) {
        // The init-capture gives the lambda an ordinary copy of the label, because a structured
        // binding such as path couldn't be captured directly before C++20.
        ForEachObject(*root, [&, path = path](GameObject& o) {
            // Both conditions must hold for an object to be counted: a collider on the object
            // itself and the Enemy layer. Colliders on other layers may carry whatever tag they
            // like.
            if (!o.GetComponent<engine::Collider>() || o.layer != enemyLayer) return;
            ++shootables;
            SCOPED_TRACE(path + ": " + o.name);
            if (o.tag == "Enemy") {
                EXPECT_NE(o.GetComponent<Brakvale::EnemyView>(), nullptr);
            } else if (o.tag == "EnemyPart") {
                auto* part = o.GetComponent<Brakvale::EnemyPartTarget>();
                // A failed ASSERT here returns from the lambda only, so the remaining objects of
                // the tree are still examined.
                ASSERT_NE(part, nullptr);
                // The part's col must point to the collider on this same object, not to one on a
                // parent or a sibling.
                EXPECT_EQ(&part->col->gameObject(), &o);
            } else if (o.tag == "Dynamite") {
                EXPECT_NE(o.GetComponent<Brakvale::Dynamite>(), nullptr);
            } else if (o.tag == "GasBallon") {
                EXPECT_NE(o.GetComponent<Brakvale::GasBallon>(), nullptr);
            } else {
                ADD_FAILURE() << "untagged collider on the Enemy layer";
            }
            EXPECT_FALSE(o.GetComponent<engine::Collider>()->isTrigger);
        });
    }
    // Guards against a pass in which the walk found no shootable object and so tested nothing.
    EXPECT_GT(shootables, 0);
}

TEST_F(ShippedDataTest, EnemyShellHasBodyAndContactVolume) {
    auto* view = prefabs->enemyViewPrefab.Get();
    GameObject& root = *prefabs->enemyViewPrefab.root();
    // These four references are dereferenced further down, so the test stops here if one is unset.
    ASSERT_TRUE(view->agent && view->col && view->trigger && view->triggerCol);
    EXPECT_EQ(&view->col->gameObject(), &root);
    EXPECT_EQ(root.tag, "Enemy");
    EXPECT_TRUE(view->triggerCol->isTrigger);
    // The relay component and the trigger collider have to share one object.
    EXPECT_EQ(&view->trigger->gameObject(), &view->triggerCol->gameObject());
    // The contact volume must not pass for the body, to the sight or to a townsperson's fear.
    EXPECT_NE(view->triggerCol->gameObject().tag, "Enemy");
    EXPECT_NE(view->triggerCol->gameObject().layer, engine::Layers::NameToLayer("Enemy"));
    // Placed first, then switched on by the sequencer.
    EXPECT_FALSE(view->agent->enabled());
}

TEST_F(ShippedDataTest, EnemyBodiesHaveWhatTheirTypeNeeds) {
    const std::vector<std::string> common = {"Walk", "Die"};
    // Rows are indexed by the EnemyType value, in the same order as enemyModelPrefabs. Row 3 holds
    // the boss triggers, so adding or reordering types means changing this table and the loop
    // limit as well.
    const std::vector<std::vector<std::string>> triggers = {
        {"Run", "Attack"}, {"Attack"}, {"Attack"}, {"BossAttack", "BossHit"}};
    for (std::size_t type = 0; type < 4; ++type) {
        const auto& t = prefabs->enemyModelPrefabs[type];
        SCOPED_TRACE(t.path());
        const auto* m = t.Get();
        const bool boss = type == static_cast<std::size_t>(Brakvale::EnemyType::boss);
        ASSERT_TRUE(m->anim);
        ASSERT_TRUE(m->model);
        ASSERT_TRUE(m->ragDoll);
        // The ragdoll starts switched off because it stands in for the animated model later; with
        // both active the enemy would show two bodies at once.
        EXPECT_FALSE(m->ragDoll->gameObject().activeSelf());
        EXPECT_TRUE(m->ragDoll->body);
        EXPECT_FALSE(m->ragDoll->allBodies.empty());
        EXPECT_FALSE(m->renderersToGray.empty());
        EXPECT_FALSE(m->ragDollRenderersToGray.empty());
        ASSERT_FALSE(m->parts.empty());
        // One entry is needed for each part, so a part added to a body needs its renderer entry
        // too.
        EXPECT_EQ(m->partsRenderersToGray.size(), m->parts.size());
        bool head = false;
        for (const auto& part : m->parts) {
            ASSERT_TRUE(part);
            // Remembers whether a head was seen on at least one part; the order of the parts
            // doesn't matter.
            head = head || part->partType == Brakvale::EnemyPartType::head;
            ASSERT_TRUE(part->brokenPart && part->body && part->col && part->hitEffect);
            // The broken piece and the hit effect start hidden, as they show a state that an
            // unhurt enemy isn't in yet.
            EXPECT_FALSE(part->brokenPart->activeSelf());
            EXPECT_FALSE(part->hitEffect->activeSelf());
            // The part's physics body sits on the broken piece itself, so the object that gets
            // switched on is also the one that moves.
            EXPECT_EQ(&part->body->gameObject(), part->brokenPart.Get());
            // A part belongs to the animated body, which the ragdoll replaces.
            EXPECT_TRUE(IsInside(*m->model, part->gameObject()));
        }
        EXPECT_TRUE(head);
        // The two kinds of body exclude each other's equipment: the boss has a hand and a health
        // bar but no dynamite, while the other types must have dynamite with its explosion effect
        // still hidden.
        if (boss) {
            EXPECT_FALSE(m->dynamite);
            EXPECT_TRUE(m->bossHand);
            ASSERT_TRUE(m->healthBarBar);
            // A fill of 1 is a full bar, so the boss is shown unhurt before the first hit.
            EXPECT_EQ(m->healthBarBar->fillAmount, 1.0f);
        } else {
            ASSERT_TRUE(m->dynamite);
            ASSERT_TRUE(m->dynamite->explosionFx);
            EXPECT_FALSE(m->dynamite->explosionFx->activeSelf());
        }
        // Every trigger the enemy code fires leads somewhere in the body's controller.
        const auto* ctrl = m->anim->controller().Get();
        ASSERT_NE(ctrl, nullptr);
        // Joins the shared triggers with those of the type. Type 0 ends up with Walk, Die, Run and
        // Attack, and type 3 with Walk, Die, BossAttack and BossHit.
        std::vector<std::string> wanted = common;
        wanted.insert(wanted.end(), triggers[type].begin(), triggers[type].end());
        // A trigger passes if at least one transition in the controller names it, matched by exact
        // text. Which state that transition leaves from isn't tested.
        for (const auto& trig : wanted)
            EXPECT_TRUE(std::any_of(ctrl->transitions.begin(), ctrl->transitions.end(),
                                    [&](const auto& tr) { return tr.trigger == trig; }))
                << trig;
    }
}

TEST_F(ShippedDataTest, TownspeopleHaveFearVolumeMarkersAndPortraits) {
    auto* view = prefabs->neutralPrefab.Get();
    GameObject& root = *prefabs->neutralPrefab.root();
    EXPECT_EQ(root.tag, "Neutral");
    ASSERT_NE(root.GetComponent<engine::Collider>(), nullptr);
    ASSERT_TRUE(view->agent && view->bigTrigger);
    EXPECT_FALSE(view->agent->enabled());
    // The fear collider is looked up on the object that holds bigTrigger, so the two must not be
    // split over parent and child.
    auto* fear = view->bigTrigger->GetComponent<engine::Collider>();
    ASSERT_NE(fear, nullptr);
    EXPECT_TRUE(fear->isTrigger);
    // The root carries the Neutral tag. The wider volume must not, or a tag test couldn't tell
    // touching the person from entering the area around them.
    EXPECT_NE(view->bigTrigger->gameObject().tag, "Neutral");
    ASSERT_FALSE(view->fearEmojis.empty());
    ASSERT_FALSE(view->happyEmojis.empty());
    // The markers start hidden; one left on in the template would show over a townsperson who
    // feels nothing yet.
    for (const auto& e : view->fearEmojis) EXPECT_FALSE(e->activeSelf()) << e->name;
    for (const auto& e : view->happyEmojis) EXPECT_FALSE(e->activeSelf()) << e->name;

    std::set<std::string> portraits;
    for (const auto& t : prefabs->neutralModelPrefabs) {
        SCOPED_TRACE(t.path());
        const auto* m = t.Get();
        EXPECT_FALSE(m->avatar.empty());
        portraits.insert(m->avatar);
        ASSERT_TRUE(m->anim);
        const auto* ctrl = m->anim->controller().Get();
        ASSERT_NE(ctrl, nullptr);
        for (const char* trig : {"Stay", "Walk", "Die", "Grabbed", "Defend", "Dance"})
            EXPECT_TRUE(std::any_of(ctrl->transitions.begin(), ctrl->transitions.end(),
                                    [&](const auto& tr) { return tr.trigger == trig; }))
                << trig;
    }
    // The set drops duplicates, so the sizes match only if each body has a portrait of its own.
    // Eight bodies of which two share one would give seven.
    EXPECT_EQ(portraits.size(), prefabs->neutralModelPrefabs.size());
}

// Every picture the UI may show is drawn by sprites.json: an image's sprite in the scene or a
// template, and the portraits the townspeople hand to the lost-townspeople panel.
TEST_F(ShippedDataTest, EverySpriteNameHasAPicture) {
    std::set<std::string> drawn;
    for (const auto& s : engine::LoadSprites()) drawn.insert(s.name);
    std::vector<std::pair<std::string, std::string>> used;  // where, name
    // Gathers names from one tree together with the place they came from, for the failure message.
    // Images without a sprite are skipped, whereas avatar names are taken as they are.
    auto collect = [&](const std::string& where, GameObject& root) {
        ForEachObject(root, [&](GameObject& o) {
            for (auto* i : o.GetComponents<engine::Image>())
                if (!i->sprite.empty()) used.push_back({where + ": " + o.name, i->sprite});
            if (auto* m = o.GetComponent<Brakvale::NeutralModel>())
                used.push_back({where + ": " + o.name, m->avatar});
            if (auto* b = o.GetComponent<Brakvale::InBuildingNeutral>())
                used.push_back({where + ": " + o.name, b->avatar});
        });
    };
    for (auto& [path, root] : AllTemplates()) collect(path, *root);
    // The loaded roots live only for the inner loop. That is enough, because used keeps copies of
    // the strings and no pointers into the scene.
    for (const char* scene : {"game", "photo"})
        for (auto& root : engine::Assets::LoadSceneFile(scene)) collect(scene, *root);
    // A lower limit, so that a walk which finds hardly any names fails instead of passing with
    // little tested.
    EXPECT_GE(used.size(), 10u) << "the portraits and the boss bar at least";
    for (const auto& [where, name] : used)
        EXPECT_TRUE(drawn.contains(name)) << where << ": " << name;
}

TEST_F(ShippedDataTest, HeroCamerasSwitchByPriorityAndTheSightTurnsWithTheWeapon) {
    auto* hero = prefabs->heroPrefab.Get();
    ASSERT_TRUE(hero->idleCam && hero->fireCam && hero->curWeapon && hero->firePos &&
                hero->aimCross && hero->aimGlass && hero->rendToFade);
    // The fire camera is live exactly while the idle one is lowered to 0.
    EXPECT_EQ(hero->idleCam->priority, 10);
    // The priority must lie strictly between 0 and 10. With 5, say, the idle camera wins at 10 and
    // loses once it is lowered to 0; a value of 0 or 10 would tie with it in one of the two
    // states.
    EXPECT_GT(hero->fireCam->priority, 0);
    EXPECT_LT(hero->fireCam->priority, 10);
    auto* noise = hero->fireCam->GetComponent<engine::CameraNoise>();
    ASSERT_NE(noise, nullptr);
    // The fire camera starts without shake, so any movement has to come from code raising the
    // gain.
    EXPECT_EQ(noise->amplitudeGain, 0.0f);
    GameObject& weapon = hero->curWeapon->gameObject();
    // The sight, the glass and the muzzle point must hang below the weapon in the tree, since
    // turning the weapon then carries them along and keeps them in line.
    EXPECT_TRUE(IsInside(weapon, hero->aimCross->gameObject()));
    EXPECT_TRUE(IsInside(weapon, hero->aimGlass->gameObject()));
    EXPECT_TRUE(IsInside(weapon, hero->firePos->gameObject()));
    // The starting yaw in degrees must lie within 43 to 130, ends included. A weapon facing 90
    // passes; one facing the other way fails whether its yaw reads as 270 or as -90.
    float yaw = weapon.transform().eulerAngles().y;
    EXPECT_GE(yaw, 43.0f);
    EXPECT_LE(yaw, 130.0f);
    EXPECT_FALSE(hero->objectToTurnOff.empty());
    // The scope overlay starts invisible.
    EXPECT_EQ(hero->rendToFade->material().color.a, 0.0f);
}

TEST_F(ShippedDataTest, BulletCarriesItsRelayAndBody) {
    auto* bullet = prefabs->bulletPrefab.Get();
    ASSERT_TRUE(bullet->trigger && bullet->body);
    // Kinematic and trigger go together: the bullet is moved by code rather than by forces, and it
    // reports what it touches without pushing it.
    EXPECT_TRUE(bullet->body->isKinematic);
    auto* col = prefabs->bulletPrefab.root()->GetComponent<engine::Collider>();
    ASSERT_NE(col, nullptr);
    EXPECT_TRUE(col->isTrigger);
}

// Every point the game sends an agent to must lie on the walkable ground and outside every
// house, or the arrival tests never pass.
TEST_F(ShippedDataTest, LevelPointsLieOnOpenGround) {
    for (const auto& t : prefabs->levelPrefabs) {
        SCOPED_TRACE(t.path());
        const auto* level = t.Get();
        GameObject& root = *t.root();
        std::vector<engine::NavMeshSource*> grounds, obstacles;
        ForEachObject(root, [&](GameObject& o) {
            for (auto* s : o.GetComponents<engine::NavMeshSource>())
                (s->kind == engine::NavMeshSourceKind::Ground ? grounds : obstacles).push_back(s);
        });
        // Exactly one ground, because the bounds below are measured against that single rectangle.
        ASSERT_EQ(grounds.size(), 1u);
        ASSERT_TRUE(level->grabbedNeutralsDestPos);
        ASSERT_GE(level->allBuildings.size(), 3u);
        EXPECT_FALSE(level->gasBalloons.empty());

        std::vector<std::pair<std::string, engine::Vec3>> points;
        // ASSERT inside this lambda returns from add alone. The test is then marked as failed, but
        // the body goes on with the lists that follow.
        auto add = [&](const char* what, const auto& list) {
            for (const auto& h : list) {
                ASSERT_TRUE(h) << what;
                points.push_back({std::string(what) + " " + h->gameObject().name, h->position()});
            }
        };
        add("spawn point", level->spawnPoints);
        add("destination", level->destinations);
        add("enemy spawn point", level->enemiesSpawnPoints);
        points.push_back({"drop point", level->grabbedNeutralsDestPos->position()});
        for (const auto& b : level->allBuildings) {
            ASSERT_TRUE(b && b->attackPosition);
            points.push_back(
                {"attack position of " + b->gameObject().name, b->attackPosition->position()});
            // Each building is an obstacle of the navigation mesh.
            EXPECT_NE(b->GetComponent<engine::NavMeshSource>(), nullptr) << b->gameObject().name;
            // Fires may be fewer than windows but not more, and they start switched off.
            EXPECT_LE(b->fireEffects.size(), b->windows.size());
            EXPECT_FALSE(b->fireEffects.empty());
            for (const auto& f : b->fireEffects) EXPECT_FALSE(f->activeSelf());
            // Only an index that names an existing fire effect calls for a person in the building.
            // With four effects, 0 to 3 need curNeutral, while -1 and 4 don't. Testing the sign
            // first keeps a negative value out of the cast.
            if (b->humanShowingIndex >= 0 &&
                static_cast<std::size_t>(b->humanShowingIndex) < b->fireEffects.size()) {
                EXPECT_TRUE(b->curNeutral) << b->gameObject().name;
            }
        }

        const engine::NavMeshSource& ground = *grounds.front();
        for (const auto& [what, p] : points) {
            // The point is moved into the ground's local space and taken relative to the centre of
            // its box, so a rotated or shifted ground works too. Height is left out; x and z alone
            // decide.
            engine::Vec3 g = ground.transform().InverseTransformPoint(p) - ground.center;
            // Keeps one local unit clear of the edge: with a ground 40 wide, x may reach 19 on
            // either side.
            EXPECT_LE(std::abs(g.x), ground.size.x / 2 - 1) << what;
            EXPECT_LE(std::abs(g.z), ground.size.z / 2 - 1) << what;
            for (const auto* o : obstacles) {
                engine::Vec3 l = o->transform().InverseTransformPoint(p) - o->center;
                // The obstacle's footprint is widened by one local unit on each side, and the
                // point must lie within it on both axes to count as inside. For a house 6 by 6, a
                // point at x 3.5, z 0 is rejected, while one at exactly x 4 is allowed.
                bool inside =
                    std::abs(l.x) < o->size.x / 2 + 1 && std::abs(l.z) < o->size.z / 2 + 1;
                EXPECT_FALSE(inside) << what << " is inside " << o->gameObject().name;
            }
        }
    }
}

// Agents stop on partial paths for good: every place a townsperson or an enemy is sent to must
// be reachable from where it starts.
TEST_F(ShippedDataTest, EveryLevelPlaceIsReachable) {
    for (const auto& t : prefabs->levelPrefabs) {
        SCOPED_TRACE(t.path());
        // Clears the previous level first. BuildFromScene collects what is in the scene, so
        // leftovers would mix two levels into one mesh.
        engine::Engine::Reset();
        auto* level = engine::Instantiate(t);
        ASSERT_NE(level, nullptr);
        // The mesh has to be built after the level is instantiated and before the first path is
        // asked for.
        ASSERT_TRUE(engine::NavMesh::BuildFromScene());
        std::vector<engine::Vec3> targets;
        for (const auto& d : level->destinations) targets.push_back(d->position());
        for (const auto& b : level->allBuildings) targets.push_back(b->attackPosition->position());
        targets.push_back(level->grabbedNeutralsDestPos->position());
        std::vector<engine::Vec3> starts;
        for (const auto& s : level->spawnPoints) starts.push_back(s->position());
        for (const auto& s : level->enemiesSpawnPoints) starts.push_back(s->position());
        // Destinations are starts as well as targets, since someone who has reached one may be
        // sent on to another place.
        for (const auto& d : level->destinations) starts.push_back(d->position());
        // Tries each start with each target, so 10 starts and 12 targets make 120 paths. A partial
        // path fails just like a missing one, and the message gives both ends on the ground plane.
        for (const auto& from : starts) {
            for (const auto& to : targets) {
                engine::NavMeshPath path;
                engine::NavMesh::CalculatePath(from, to, path);
                EXPECT_EQ(path.status, engine::NavMeshPathStatus::PathComplete)
                    << "(" << from.x << ", " << from.z << ") to (" << to.x << ", " << to.z << ")";
            }
        }
    }
}

// A blown-away body lands on the level's ground rather than falling through the world, and its
// joints hold it together.
TEST_F(ShippedDataTest, RagdollsLandOnTheGround) {
    for (const auto& body : prefabs->enemyModelPrefabs) {
        SCOPED_TRACE(body.path());
        engine::Engine::Reset();
        // The level comes first because it supplies the ground the body is to land on.
        engine::Instantiate(prefabs->levelPrefabs.front());
        auto* model = engine::Instantiate(body);
        model->transform().SetPosition({-20, 0, 0});
        // Makes the swap from animated model to ragdoll by hand, after the whole enemy has been
        // moved to its place, so the ragdoll becomes active where the fall should begin.
        model->model->SetActive(false);
        model->ragDoll->gameObject().SetActive(true);
        auto& bodies = model->ragDoll->allBodies;
        // Measures the greatest distance of a body from the first one in the list, which itself
        // adds 0. If a joint gave way, a part would drift off and this number would grow.
        auto spread = [&] {
            float far = 0;
            for (const auto& b : bodies)
                far = std::max(far, engine::Distance(b->transform().position(),
                                                     bodies.front()->transform().position()));
            return far;
        };
        // Taken before the push, so that it records the size of the intact ragdoll.
        const float before = spread();
        // The push goes up and along z and acts on the main body alone; the other bodies can
        // follow only through their joints.
        model->ragDoll->body->AddForce({0, 30, 60}, engine::ForceMode::Impulse);
        RunFor(4.0);
        const float y = bodies.front()->transform().position().y;
        // The two limits allow for a body lying in any pose: below -0.5 it has gone through the
        // ground, at 3 or more it hasn't come down.
        EXPECT_GT(y, -0.5f);
        EXPECT_LT(y, 3.0f);
        // Limbs may stretch or fold on landing, so some growth is allowed: a ragdoll that measured
        // 1.2 before must stay under 1.8.
        EXPECT_LT(spread(), before * 1.5f);
    }
}

TEST_F(ShippedDataTest, GameSceneHoldsCameraInterfaceAndControllers) {
    auto roots = engine::Assets::LoadSceneFile("game");
    // Looks through the top-level objects only and returns the first with that name. The pointer
    // is borrowed from roots, which owns the scene and must outlive it.
    auto find = [&](const std::string& name) -> GameObject* {
        for (auto& r : roots)
            if (r->name == name) return r.get();
        return nullptr;
    };
    GameObject* gm = find("GameManager");
    ASSERT_NE(gm, nullptr);
    auto* manager = gm->GetComponent<Brakvale::GameManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->bulletsParent && manager->bulletHitEffectsParent);

    GameObject* cam = nullptr;
    for (auto& r : roots)
        if (r->tag == "MainCamera") cam = r.get();
    ASSERT_NE(cam, nullptr);
    EXPECT_NE(cam->GetComponent<engine::Camera>(), nullptr);
    EXPECT_NE(cam->GetComponent<engine::CameraBrain>(), nullptr);
    // The boss pulses the second outline effect.
    EXPECT_GE(cam->GetComponents<engine::OutlineEffect>().size(), 2u);

    int sequencers = 0, celebrations = 0, bridges = 0;
    for (auto& r : roots)
        ForEachObject(*r, [&](GameObject& o) {
            // The comparison adds 1 or 0 for each object. Whole trees are searched, so a second
            // controller on a nested child would be counted and break the exact count of one
            // below.
            sequencers += o.GetComponent<Brakvale::LevelsStepController>() != nullptr;
            celebrations += o.GetComponent<Brakvale::LevelCompleteActions>() != nullptr;
            bridges += o.GetComponent<Brakvale::AnalyticsManager>() != nullptr;
        });
    EXPECT_EQ(sequencers, 1);
    EXPECT_EQ(celebrations, 1);
    EXPECT_EQ(bridges, 1);

    GameObject* canvas = find("Canvas");
    ASSERT_NE(canvas, nullptr);
    auto* ui = canvas->GetComponent<Brakvale::UIManager>();
    ASSERT_NE(ui, nullptr);
    // The screens are dereferenced from here on, so a missing one ends the test at this point.
    ASSERT_TRUE(ui->restartButton && ui->nextLevelButton && ui->_winScreen && ui->_mainScreen &&
                ui->_loseScreen);
    // The play screen starts shown, the result screens hidden.
    EXPECT_TRUE(ui->_mainScreen->gameObject().activeSelf());
    EXPECT_FALSE(ui->_winScreen->gameObject().activeSelf());
    EXPECT_FALSE(ui->_loseScreen->gameObject().activeSelf());
    const auto& main = *ui->_mainScreen;
    EXPECT_TRUE(main.canvasGroup && main.hintLbl && main.timerLbl && main.deathAvatarsPanel &&
                main.neutralsCountLbl);
    // Both buttons are dereferenced in the path comparisons below, hence ASSERT here and EXPECT
    // for the labels above.
    ASSERT_TRUE(ui->_winScreen->canvasGroup && ui->_winScreen->continueButton);
    ASSERT_TRUE(ui->_loseScreen->canvasGroup && ui->_loseScreen->tryAgainButton);
    // Input scripts click buttons by scene path.
    EXPECT_EQ(canvas->Find("WinScreen/ContinueButton"),
              &ui->_winScreen->continueButton->gameObject());
    EXPECT_EQ(canvas->Find("LoseScreen/TryAgainButton"),
              &ui->_loseScreen->tryAgainButton->gameObject());
}

TEST_F(ShippedDataTest, PhotoSceneLoads) {
    auto roots = engine::Assets::LoadSceneFile("photo");
    bool tool = false;
    // The component must sit on a top-level object; children aren't searched.
    for (auto& r : roots) tool = tool || r->GetComponent<Brakvale::PhotoSceneManager>();
    EXPECT_TRUE(tool);
}

}  // namespace
