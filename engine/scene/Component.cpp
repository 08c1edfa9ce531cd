/*
 * Holds the behaviour components share: switching on and off, copying, owning routines and
 * describing themselves in messages.
 */
#include "engine/scene/Component.h"

#include "engine/scene/FieldCopy.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

Component::~Component() = default;

bool IsDestroyedObject(const Component& c) {
    return c.IsDestroyed();
}
bool IsDestroyedObject(const GameObject& g) {
    return g.IsDestroyed();
}

// Writes the flag directly, without the Refresh that SetEnabled would trigger on the copy.
void Component::CopyInto(Component& copy) const {
    copy.enabled_ = enabled_;
    // Reflect only reads the source here.
    CopyReflectedFields(const_cast<Component&>(*this), copy);
}

Transform& Component::transform() const {
    return gameObject_->transform();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Without an object only the flag is stored; an unchanged value never gets this far.
    if (gameObject_) SceneManager::Instance().Refresh(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // A component that is not live cannot own routines (as a disabled owner ends them).
    if (!live_) return {};
    // The component is passed as the owner, which is what lets StopAllRoutines find its routines.
    return Routines::Start(this, std::move(routine), &Describe);
}

std::string Describe(const Component& c) {
    std::string type = std::string("(") + c.TypeName() + ")";
    if (!c.HasObject()) return type;
    std::string path = c.gameObject().name;
    // Climbs the parents, putting each name in front: a Text on Label under Panel gives
    // "Panel/Label" followed by the type name in brackets.
    for (const Transform* t = c.transform().parent(); t; t = t->parent())
        path = t->gameObject().name + "/" + path;
    return "\"" + path + "\" " + type;
}

void Component::StopRoutine(RoutineHandle handle) {
    Routines::Stop(handle);
}
void Component::StopAllRoutines() {
    Routines::StopAll(this);
}

}  // namespace engine
