/*
 * Walks an object tree depth first, a parent before its children, and throws at the first broken
 * rule. Each object is checked in three passes: its own layer and tag, then the objects that its
 * components point to, then the numbers in its components. The first pass is driven by the
 * kShootables table, which ties a tag to the component it demands. Failures go through FailAt,
 * which turns the object or component at fault into a JSON path, so the message points into the
 * data file.
 */
#include "game/core/DataObjectRules.h"

#include <functional>

#include "engine/assets/DataError.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Transform.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyRagDoll.h"
#include "game/enemies/EnemyView.h"
#include "game/hero/Bullet.h"
#include "game/level/Dynamite.h"
#include "game/level/GasBallon.h"
#include "game/neutrals/NeutralView.h"

namespace Brakvale {
namespace {

using engine::DataError;
using engine::GameObject;

// The tags of what the sight and blasts may hit, with the component each needs on its object.
struct Shootable {
    // The tag selects the row, has makes the actual test, and component is only the name quoted in
    // the error message.
    const char* tag;
    const char* component;
    std::function<bool(const GameObject&)> has;
};
// A new kind of target needs a row here, and the message in CheckLayerAndTag that spells out the
// accepted tags must be extended with it.
const Shootable kShootables[] = {
    {"Enemy", "EnemyView", [](const GameObject& o) { return o.GetComponent<EnemyView>(); }},
    {"EnemyPart", "EnemyPartTarget",
     [](const GameObject& o) { return o.GetComponent<EnemyPartTarget>(); }},
    {"Dynamite", "Dynamite", [](const GameObject& o) { return o.GetComponent<Dynamite>(); }},
    {"GasBallon", "GasBallon", [](const GameObject& o) { return o.GetComponent<GasBallon>(); }},
};

class TreeChecker {
  public:
    TreeChecker(std::string file, const SceneRoots* roots)
        : file_(std::move(file)), roots_(roots) {}

    void Check(const GameObject& o) {
        CheckLayerAndTag(o);
        CheckRoles(o);
        CheckNumbers(o);
        for (auto& child : o.transform().Children()) Check(*child);
    }

  private:
    // The path names the object at fault, which may differ from the one being visited: a ragdoll
    // body on the wrong layer is reported at the body's own place, for example
    // $.children[2].layer.
    [[noreturn]] void FailAt(const GameObject& o, const char* field, const std::string& why) const {
        throw DataError(file_, ObjectPath(o, roots_) + "." + field, why);
    }
    [[noreturn]] void FailAt(const engine::Component& c, const char* field,
                             const std::string& why) const {
        throw DataError(file_, ComponentPath(c, roots_) + "." + field, why);
    }
    // A layer without a name is given as its number, so layer 13 appears as "13" in the message
    // rather than as an empty text.
    static std::string LayerOf(const GameObject& o) {
        std::string n = engine::Layers::LayerToName(o.layer);
        return n.empty() ? std::to_string(o.layer) : n;
    }
    void RequireLayer(const GameObject& o, const char* layer, const std::string& what) const {
        if (LayerOf(o) != layer)
            FailAt(o, "layer", what + " must be on the " + layer + " layer, not " + LayerOf(o));
    }

    // The rule runs both ways: a collider on the Enemy layer needs a tag from the table, and a
    // collider with such a tag needs the Enemy layer and the matching component on the same
    // object. An object without a collider passes both tests, so an empty parent may carry either.
    // The Neutral rule applies with or without a collider.
    void CheckLayerAndTag(const GameObject& o) const {
        const Shootable* shootable = nullptr;
        for (auto& s : kShootables)
            if (o.tag == s.tag) shootable = &s;
        bool collider = o.GetComponent<engine::Collider>() != nullptr;
        if (collider && LayerOf(o) == "Enemy" && !shootable)
            FailAt(o, "tag",
                   "a collider on the Enemy layer takes shots, so it must be tagged Enemy, "
                   "EnemyPart, Dynamite or GasBallon (found " +
                       o.tag + ")");
        if (collider && shootable) {
            RequireLayer(o, "Enemy", std::string("a collider tagged ") + shootable->tag);
            if (!shootable->has(o))
                FailAt(o, "components",
                       std::string("an object tagged ") + shootable->tag + " needs a " +
                           shootable->component + " beside its collider");
        }
        if (o.tag == "Neutral") RequireLayer(o, "Neutral", "a townsperson (tag Neutral)");
    }

    // Volumes and pieces named by the game's components.
    void CheckRoles(const GameObject& o) const {
        // Layer 0 is accepted by number, without looking up its name; another layer passes only if
        // it is called Default.
        auto volume = [&](const GameObject* v, const char* what) {
            if (!v) return;
            if (v->tag != "Untagged")
                FailAt(*v, "tag", std::string(what) + " must stay untagged (found " + v->tag + ")");
            if (v->layer != 0) RequireLayer(*v, "Default", what);
        };
        // An unset reference is no violation here, because these rules also run on objects that do
        // not have to be complete. ValidatePrefabs demands the references that the game's
        // templates must have.
        if (auto* view = o.GetComponent<EnemyView>(); view && view->triggerCol)
            volume(&view->triggerCol->gameObject(), "an enemy's contact volume");
        if (auto* view = o.GetComponent<NeutralView>(); view && view->bigTrigger)
            volume(&view->bigTrigger->gameObject(), "a townsperson's fear volume");
        // Empty slots in the body list are skipped; each body that is set is checked by itself,
        // wherever it hangs in the tree.
        if (auto* rag = o.GetComponent<EnemyRagDoll>()) {
            for (auto& body : rag->allBodies)
                if (body) RequireLayer(body->gameObject(), "Debris", "a ragdoll body");
        }
        if (auto* part = o.GetComponent<EnemyPartTarget>(); part && part->brokenPart)
            RequireLayer(*part->brokenPart, "Debris", "a broken-off part");
        if (o.GetComponent<Bullet>()) RequireLayer(o, "Bullet", "a bullet");
    }

    void NotNegative(const engine::Component& c, const char* field, float v) const {
        if (v < 0) FailAt(c, field, "must be 0 or more (found " + std::to_string(v) + ")");
    }
    // (Each test is one comparison of type keys: these are final component types.)
    void CheckNumbers(const GameObject& o) const {
        // Goes through the whole component list instead of asking for one component per type, so a
        // second collider of the same kind is checked too. Types without a branch, the Transform
        // among them, pass untouched.
        for (auto& comp : o.Components()) {
            const engine::Component& c = *comp;
            if (auto* a = engine::ComponentCast<engine::NavMeshAgent>(&c)) {
                NotNegative(c, "speed", a->speed);
                NotNegative(c, "angularSpeed", a->angularSpeed);
                NotNegative(c, "stoppingDistance", a->stoppingDistance);
                NotNegative(c, "radius", a->radius);
                NotNegative(c, "height", a->height);
            } else if (auto* s = engine::ComponentCast<engine::SphereCollider>(&c)) {
                NotNegative(c, "radius", s->radius);
            } else if (auto* k = engine::ComponentCast<engine::CapsuleCollider>(&c)) {
                NotNegative(c, "radius", k->radius);
                NotNegative(c, "height", k->height);
            } else if (auto* b = engine::ComponentCast<engine::BoxCollider>(&c)) {
                // The three sides share one field in the error, so the path ends in size whichever
                // side is negative.
                if (b->size.x < 0 || b->size.y < 0 || b->size.z < 0)
                    FailAt(c, "size", "every side must be 0 or more");
            } else if (auto* r = engine::ComponentCast<engine::Rigidbody>(&c)) {
                NotNegative(c, "mass", r->mass);
            }
        }
    }

    std::string file_;
    // Borrowed for the length of the check; null when the tree belongs to a template, which makes
    // its paths start at "$".
    const SceneRoots* roots_;
};

}  // namespace

void CheckObjectTree(const GameObject& root, const std::string& file,
                     const SceneRoots* sceneRoots) {
    TreeChecker(file, sceneRoots).Check(root);
}

}  // namespace Brakvale
