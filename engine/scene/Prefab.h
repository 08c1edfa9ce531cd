#pragma once
// A template (prefab) reference: a detached object tree loaded from a data file, whose root
// carries a component of type T. Instantiate copies it into the scene (engine/scene/Scene.h).

#include <memory>
#include <string>

#include "engine/scene/DataSource.h"
#include "engine/scene/GameObject.h"

namespace engine {

template <class T>
class Prefab {
  public:
    Prefab() = default;
    // A template made in code (tests, tools).
    static Prefab FromObject(std::shared_ptr<GameObject> root, std::string path = "") {
        Prefab p;
        p.root_ = std::move(root);
        p.path_ = std::move(path);
        return p;
    }

    GameObject* root() const { return root_.get(); }
    const std::shared_ptr<GameObject>& rootPtr() const { return root_; }
    // The template's own component (not an instance).
    T* Get() const { return root_ ? root_->GetComponent<T>() : nullptr; }
    const std::string& path() const { return path_; }
    explicit operator bool() const { return root_ != nullptr; }

    // False, with `why` set, when the file's root has no T. A bad file throws (DataError).
    bool Load(const std::string& path, std::string& why) {
        auto root = DataSource::Current().LoadTemplate(path);
        if (!root->GetComponent<T>()) {
            why = "template root has no " + std::string(T::kTypeName) + " component";
            return false;
        }
        root_ = std::move(root);
        path_ = path;
        return true;
    }

  private:
    std::shared_ptr<GameObject> root_;
    std::string path_;
};

// Plain object templates (a hit effect) use Prefab<GameObjectRoot>: any root will do.
struct GameObjectRoot {};

template <>
inline bool Prefab<GameObjectRoot>::Load(const std::string& path, std::string&) {
    root_ = DataSource::Current().LoadTemplate(path);
    path_ = path;
    return true;
}

template <>
inline GameObjectRoot* Prefab<GameObjectRoot>::Get() const {
    return nullptr;
}

}  // namespace engine
