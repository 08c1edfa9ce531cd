#pragma once
// The running scene: its root objects, the lifecycle of their components, instantiation of
// templates, deferred destruction and deferred scene loading.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"

namespace engine {

class SceneManager {
  public:
    static SceneManager& Instance();

    // Unloads the current scene and loads `name` now, from DataSource::Current() (start-up,
    // tests). Without a data source the scene is only unloaded.
    void LoadSceneNow(const std::string& name);
    // Asks for `name` to be loaded at the end of this frame.
    void LoadScene(const std::string& name);

    // What the engine does when a load is asked for, and once the old scene is gone (before the
    // new one loads); set by the engine's boot, which stops the old scene's routines, tweens and
    // delayed tasks there.
    struct LoadHooks {
        std::function<void()> requested;
        std::function<void()> oldSceneGone;
    };
    void SetLoadHooks(LoadHooks hooks) { loadHooks_ = std::move(hooks); }
    const std::string& ActiveSceneName() const { return activeScene_; }
    bool HasPendingLoad() const { return !pendingScene_.empty(); }
    // Counts scene loads (start-up included).
    int LoadCount() const { return loadCount_; }

    // Adds a detached object tree as the last root of the scene: awake and enable run.
    GameObject* AddRoot(std::shared_ptr<GameObject> root);
    const std::vector<std::shared_ptr<GameObject>>& Roots() const { return roots_; }
    // By slash-separated path from a root ("Canvas/WinScreen"); null when absent.
    GameObject* Find(const std::string& path) const;
    std::size_t ObjectCount() const;

    // Destroys at the end of the frame in which `delay` seconds have passed.
    void Destroy(GameObject* object, double delay = 0);
    void Destroy(Component* component);
    // Disables and destroys every object of the scene now.
    void UnloadAll();
    // UnloadAll, and forgets the scene's name, a pending load and the load count (engine reset).
    void Clear();

    // Engine frame stages.
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void EndOfFrame();

    // Lifecycle hooks used by GameObject and Component.
    void Refresh(Component& c);
    void Unregister(Component& c);

  private:
    friend class Transform;
    SceneManager() = default;
    void DestroyNow(GameObject* object);
    void DestroyTrees(const std::vector<GameObject*>& roots);
    void DetachFromOwner(GameObject* object);

    std::string activeScene_;
    std::string pendingScene_;
    LoadHooks loadHooks_;
    int loadCount_ = 0;
    std::vector<std::shared_ptr<GameObject>> roots_;
    // Live components in the order they were enabled, less those whose type has shown that it
    // leaves the callback empty; a component leaving is nulled, the gaps closed at frame end.
    struct UpdateList {
        std::vector<Component*> list;
        bool gaps = false;
    };
    UpdateList updaters_, lateUpdaters_;
    // Components waiting for Start, in the order they were enabled; the raw pointer is read
    // only while the weak one has not expired, so waiting costs no reference counting.
    struct PendingStart {
        Component* component;
        std::weak_ptr<Component> owner;
    };
    std::vector<PendingStart> pendingStart_;
    std::vector<PendingStart> startBatch_;  // the pass's own list, kept for its memory
    bool startsDue_ = false;                // a component became live since the last pass
    struct PendingDestroy {
        std::weak_ptr<GameObject> object;
        double due;
    };
    std::vector<PendingDestroy> destroyQueue_;
    std::vector<std::weak_ptr<Component>> componentDestroyQueue_;
};

// The object at a slash-separated path whose first name is one of `roots` (scene files use
// this before their objects join the scene).
GameObject* FindInRoots(const std::vector<std::shared_ptr<GameObject>>& roots,
                        const std::string& path);

// Copies an object tree (a template or a scene object) with all components; references inside
// the tree are re-pointed to the copy. The copy is added to the scene under `parent` (or as a
// root), and its components wake up.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
// The same without adding the copy to any scene.
std::shared_ptr<GameObject> CloneTree(const GameObject& original);

template <class T>
T* Instantiate(const Prefab<T>& prefab, Transform* parent = nullptr) {
    if (!prefab) return nullptr;
    GameObject* go = Instantiate(*prefab.root(), parent);
    if constexpr (std::is_same_v<T, GameObjectRoot>) {
        return nullptr;
    } else {
        return go->GetComponent<T>();
    }
}

inline void Destroy(GameObject* object, double delay = 0) {
    SceneManager::Instance().Destroy(object, delay);
}

}  // namespace engine
