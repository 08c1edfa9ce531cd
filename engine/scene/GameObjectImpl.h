/*
 * Looks up components by type over an object tree, an object's own before its descendants' and
 * siblings in child order.
 */
#pragma once
// Template members of GameObject that need the complete Transform.

namespace engine {

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    // An inactive object ends the search for its whole branch, since its descendants are inactive
    // in the hierarchy too.
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : transform_->Children())
        if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (auto& child : transform_->Children())
        for (auto* t : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

}  // namespace engine
