#pragma once
// A scene object: name, tag, layer, active flag, a Transform and further components.
// Objects are owned by their parent (or by the scene, or by a template when detached).

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class GameObject : public std::enable_shared_from_this<GameObject> {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Creates a detached object (outside any scene); add it to the scene with
    // SceneManager::AddRoot or Transform::SetParent.
    static std::shared_ptr<GameObject> Create(std::string name = "GameObject");

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);
    // True when the object is part of the running scene (not a template).
    bool InScene() const { return inScene_; }
    bool IsDestroyed() const { return destroyed_; }
    bool CompareTag(const std::string& t) const { return tag == t; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    void Attach(std::shared_ptr<Component> c);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // Searches this object and its descendants, depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

    // Child by slash-separated path of names ("Body/Head"); "" is this object.
    GameObject* Find(const std::string& path);

    Handle<GameObject> MakeHandle() { return Handle<GameObject>(shared_from_this()); }

  private:
    friend class Transform;
    friend class SceneManager;
    friend class Component;

    void SetInSceneRecursive(bool on);
    void RefreshRecursive();

    std::vector<std::shared_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    bool inScene_ = false;
    bool destroyed_ = false;
    bool pendingDestroy_ = false;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace engine

#include "engine/scene/GameObjectImpl.h"
