/*
 * Builds objects and carries changes of active state and scene membership down the tree. An object
 * shares ownership of its components, while they point back with a raw pointer set in Create or
 * Attach. Components are refreshed through the SceneManager only while the object is in the scene.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
    // Children go first, so every component outlives the ones below it.
    if (transform_) transform_->ClearChildren();
    components_.clear();
}

std::shared_ptr<GameObject> GameObject::Create(std::string n) {
    auto go = std::make_shared<GameObject>(std::move(n));
    auto t = std::make_shared<Transform>();
    t->gameObject_ = go.get();
    go->transform_ = t.get();
    go->components_.push_back(std::move(t));
    return go;
}

// One inactive ancestor is enough: an active child under an inactive parent gives false.
bool GameObject::activeInHierarchy() const {
    for (const GameObject* g = this; g;
         g = g->transform_->parent_ ? &g->transform_->parent_->gameObject() : nullptr)
        if (!g->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (inScene_) RefreshRecursive();
}

void GameObject::Attach(std::shared_ptr<Component> c) {
    c->gameObject_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (inScene_) SceneManager::Instance().Refresh(*raw);
}

// Sets flags only; no component is refreshed here.
void GameObject::SetInSceneRecursive(bool on) {
    inScene_ = on;
    for (auto& child : transform_->children_) child->SetInSceneRecursive(on);
}

void GameObject::RefreshRecursive() {
    auto& sm = SceneManager::Instance();
    // Index loops: callbacks may add components or children.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // Holds its own reference, since a callback that adds a component may reallocate the
        // vector during Refresh.
        auto keep = components_[i];
        sm.Refresh(*keep);
    }
    for (std::size_t i = 0; i < transform_->children_.size(); ++i) {
        auto keep = transform_->children_[i];
        keep->RefreshRecursive();
    }
}

GameObject* GameObject::Find(const std::string& path) {
    if (path.empty()) return this;
    Transform* t = transform_->Find(path);
    return t ? &t->gameObject() : nullptr;
}

}  // namespace engine
