/*
 * Drives component lifecycles, deferred destruction, scene loading and tree copying. Refresh is
 * the hub: it wakes, enables or disables a component to match its state, and keeps the update
 * lists and the Start queue in step. RunStarts makes a component eligible for RunUpdates and
 * RunLateUpdates; EndOfFrame carries out queued destructions, then a requested load, then compacts
 * the lists. Callbacks may re-enter this code, so state flags are set before a callback runs, list
 * slots are nulled rather than erased, and queued work is taken out before it is run.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <unordered_map>

#include "engine/log/Guard.h"
#include "engine/scene/DataSource.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
// A component callback that throws ends there; the frame goes on.
template <class F>
void Call(const char* callback, Component& c, F&& f) {
    Guarded([&] { return std::string(callback) + " of " + Describe(c); }, f);
}

template <class List>
void Join(List& l, Component& c, std::size_t& index) {
    index = l.list.size();
    l.list.push_back(&c);
}

template <class List>
void Leave(List& l, Component& c, std::size_t& index) {
    // The pointer test makes this a no-op for a component that is not listed, as an index of -1
    // fails the size check. The slot is nulled, not erased, because a stage may be walking the
    // list by index.
    if (index < l.list.size() && l.list[index] == &c) {
        l.list[index] = nullptr;
        l.gaps = true;
    }
    index = static_cast<std::size_t>(-1);
}

// Order is kept while indices shift: [A, null, C] becomes [A, C] and C's index goes from 2 to 1.
// It must not run while a stage walks the list, or the walk would skip entries.
template <class List, class Index>
void CloseGaps(List& l, Index index) {
    if (!l.gaps) return;
    std::erase(l.list, nullptr);
    for (std::size_t i = 0; i < l.list.size(); ++i) index(*l.list[i]) = i;
    l.gaps = false;
}
}  // namespace

SceneManager& SceneManager::Instance() {
    static SceneManager* s = new SceneManager();  // lives as long as the process
    return *s;
}

void SceneManager::Refresh(Component& c) {
    GameObject* go = c.gameObject_;
    if (!go || ComponentCast<Transform>(&c)) return;
    // Nothing wakes on an object being destroyed (callbacks may still add to it).
    auto objectLive = [&] {
        // Evaluated again after Awake, since that callback may deactivate or destroy the object.
        return !c.destroyed_ && !go->destroyed_ && go->inScene_ && go->activeInHierarchy();
    };
    // enabled_ plays no part here: a disabled component on an active object still awakes, once,
    // and only OnEnable and Start wait for enabling.
    if (objectLive() && !c.awoken_) {
        c.awoken_ = true;
        Call("Awake", c, [&] { c.Awake(); });
    }
    bool should = c.enabled_ && objectLive();
    if (should && !c.live_) {
        // Set before OnEnable, so that a Refresh made from inside that callback neither lists nor
        // queues the component a second time.
        c.live_ = true;
        ++Component::livenessChanges_;
        if (!(c.quiet_ & Component::kNoUpdate)) Join(updaters_, c, c.updateIndex_);
        if (!(c.quiet_ & Component::kNoLateUpdate)) Join(lateUpdaters_, c, c.lateIndex_);
        if (!c.started_) {
            pendingStart_.push_back({&c, c.weak_from_this()});
            startsDue_ = true;
        }
        Call("OnEnable", c, [&] { c.OnEnable(); });
    } else if (!should && c.live_) {
        Unregister(c);
        Routines::StopAll(&c);
        Call("OnDisable", c, [&] { c.OnDisable(); });
    }
}

void SceneManager::Unregister(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    ++Component::livenessChanges_;
    Leave(updaters_, c, c.updateIndex_);
    Leave(lateUpdaters_, c, c.lateIndex_);
}

GameObject* SceneManager::AddRoot(std::shared_ptr<GameObject> root) {
    GameObject* raw = root.get();
    roots_.push_back(std::move(root));
    // The flag has to be set on the whole tree before the refresh, because Refresh wakes nothing
    // on an object outside the scene.
    raw->SetInSceneRecursive(true);
    raw->RefreshRecursive();
    return raw;
}

// Splits "Canvas/WinScreen" into the root name Canvas and the rest, which that root resolves.
// Roots may share a name: when one lacks the rest of the path, the next is tried.
GameObject* FindInRoots(const std::vector<std::shared_ptr<GameObject>>& roots,
                        const std::string& path) {
    std::size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (auto& r : roots) {
        if (r->name != first) continue;
        if (slash == std::string::npos) return r.get();
        if (auto* found = r->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

GameObject* SceneManager::Find(const std::string& path) const {
    return FindInRoots(roots_, path);
}

namespace {
std::size_t CountTree(const GameObject& g) {
    std::size_t n = 1;
    for (auto& c : g.transform().Children()) n += CountTree(*c);
    return n;
}
void CollectTree(GameObject* g, std::vector<GameObject*>& out) {
    out.push_back(g);
    for (auto& c : g->transform().Children()) CollectTree(c.get(), out);
}
}  // namespace

std::size_t SceneManager::ObjectCount() const {
    std::size_t n = 0;
    for (auto& r : roots_) n += CountTree(*r);
    return n;
}

void SceneManager::Destroy(GameObject* object, double delay) {
    if (!object || object->destroyed_) return;
    destroyQueue_.push_back({object->weak_from_this(), Time::Now() + delay});
}

void SceneManager::Destroy(Component* component) {
    // A Transform is refused because GameObject::transform() dereferences its pointer unchecked.
    if (!component || ComponentCast<Transform>(component)) return;
    componentDestroyQueue_.push_back(component->weak_from_this());
}

void SceneManager::DetachFromOwner(GameObject* object) {
    auto self = object->shared_from_this();
    Transform& t = object->transform();
    if (t.parent_) {
        t.parent_->RemoveChild(self);
        t.parent_ = nullptr;
        t.Changed();
        ++Transform::hierarchyChanges_;
    } else {
        std::erase(roots_, self);
    }
}

void SceneManager::DestroyNow(GameObject* object) {
    DestroyTrees({object});
}

// Collects whole trees from roots not yet destroyed, so a repeated request for one object finds
// nothing and returns. Only the given roots are cut from their owners; descendants stay attached
// to their parents.
void SceneManager::DestroyTrees(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> tree;
    for (auto* r : roots)
        if (r && !r->destroyed_) CollectTree(r, tree);
    if (tree.empty()) return;
    // Strong references for the duration: callbacks may drop the last outside one while the raw
    // pointers in tree are still needed.
    std::vector<std::shared_ptr<GameObject>> keepTree;
    for (auto* g : tree) {
        keepTree.push_back(g->shared_from_this());
        g->destroyed_ = true;
    }
    // Disable everything first, then destroy: OnDisable runs before OnDestroy everywhere.
    std::vector<std::shared_ptr<Component>> comps;
    for (auto* g : tree)
        for (auto& c : g->components_) comps.push_back(c);
    for (auto& c : comps) {
        c->destroyed_ = true;
        Refresh(*c);
    }
    // A component that never awoke, for example on an object that was inactive throughout, gets no
    // OnDestroy.
    for (auto& c : comps)
        if (c->awoken_) Call("OnDestroy", *c, [&] { c->OnDestroy(); });
    for (auto* r : roots)
        if (r) DetachFromOwner(r);
    for (auto* g : tree) g->inScene_ = false;
}

void SceneManager::UnloadAll() {
    // Every object of the scene is disabled, then every one destroyed. Callbacks may create
    // objects meanwhile; those go too.
    while (!roots_.empty()) {
        std::vector<GameObject*> roots;
        for (auto& r : roots_) roots.push_back(r.get());
        DestroyTrees(roots);
        // If a callback of a running teardown calls UnloadAll, the roots may already be marked
        // destroyed. DestroyTrees then returns early, and this removal is what lets the loop end.
        std::erase_if(roots_, [](const std::shared_ptr<GameObject>& g) { return g->destroyed_; });
    }
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    pendingStart_.clear();
    startsDue_ = false;
    updaters_ = {};
    lateUpdaters_ = {};
}

void SceneManager::Clear() {
    UnloadAll();
    activeScene_.clear();
    pendingScene_.clear();
    loadCount_ = 0;
}

// A later request in the same frame replaces an earlier one. The string is also the flag: an empty
// name means nothing is pending.
void SceneManager::LoadScene(const std::string& name) {
    pendingScene_ = name;
    if (loadHooks_.requested) loadHooks_.requested();
}

void SceneManager::LoadSceneNow(const std::string& name) {
    pendingScene_.clear();
    UnloadAll();
    if (loadHooks_.oldSceneGone) loadHooks_.oldSceneGone();
    if (!DataSource::IsSet()) return;
    auto objects = DataSource::Current().LoadScene(name);
    activeScene_ = name;
    ++loadCount_;
    // Add all roots first, then wake them in file order, so that Awake and OnEnable can find
    // every object of the scene.
    for (auto& o : objects) {
        // Pushing a copy leaves the local list holding each object, so the destroyed_ test below
        // can read it even if an earlier callback emptied the scene.
        roots_.push_back(o);
        o->SetInSceneRecursive(true);
    }
    for (auto& o : objects)
        if (!o->destroyed_) o->RefreshRecursive();
}

void SceneManager::RunStarts() {
    // Only a component becoming live joins the queue and can make a Start due. Without one
    // since the last pass, every waiting component is still disabled (pooled objects wait
    // here all level): the pass would start nothing and leave the queue's order as it is.
    if (!startsDue_) return;
    // Cleared before any Start runs, so a component that goes live during this pass sets it again
    // for the next one.
    startsDue_ = false;
    std::vector<PendingStart>& batch = startBatch_;
    batch.clear();
    batch.swap(pendingStart_);
    for (auto& p : batch) {
        if (p.owner.expired()) continue;
        Component* raw = p.component;
        // A component disabled and enabled again before its Start is queued twice; the second
        // entry stops here.
        if (raw->started_ || raw->destroyed_) continue;
        if (!raw->live_) {
            pendingStart_.push_back(std::move(p));  // starts when it is first enabled
            continue;
        }
        auto c = p.owner.lock();  // kept alive through its Start
        c->started_ = true;
        Call("Start", *c, [&] { c->Start(); });
    }
    batch.clear();
}

void SceneManager::RunUpdates() {
    // Components enabled meanwhile wait for the next frame (they have not started either).
    const std::size_t n = updaters_.list.size();
    // The current size is checked as well as n, because a callback that unloads the scene empties
    // the list.
    for (std::size_t i = 0; i < n && i < updaters_.list.size(); ++i) {
        Component* c = updaters_.list[i];
        // started_ keeps out a component that went live after RunStarts, so Start precedes its
        // first Update.
        if (!c || !c->started_ || !c->live_) continue;
        Call("Update", *c, [c] { c->Update(); });
        // Still listed means still alive; an empty Update is not called again.
        if (i < updaters_.list.size() && updaters_.list[i] == c &&
            (c->quiet_ & Component::kNoUpdate))
            Leave(updaters_, *c, c->updateIndex_);
    }
}

void SceneManager::RunLateUpdates() {
    const std::size_t n = lateUpdaters_.list.size();
    for (std::size_t i = 0; i < n && i < lateUpdaters_.list.size(); ++i) {
        Component* c = lateUpdaters_.list[i];
        if (!c || !c->started_ || !c->live_) continue;
        Call("LateUpdate", *c, [c] { c->LateUpdate(); });
        if (i < lateUpdaters_.list.size() && lateUpdaters_.list[i] == c &&
            (c->quiet_ & Component::kNoLateUpdate))
            Leave(lateUpdaters_, *c, c->lateIndex_);
    }
}

void SceneManager::EndOfFrame() {
    // Components first, then objects whose delay has run out.
    std::vector<std::weak_ptr<Component>> comps;
    // Taken out first: components queued by the OnDestroy callbacks below wait for the end of the
    // next frame.
    comps.swap(componentDestroyQueue_);
    for (auto& w : comps) {
        auto c = w.lock();
        if (!c || c->destroyed_) continue;
        c->destroyed_ = true;
        Refresh(*c);
        if (c->awoken_) Call("OnDestroy", *c, [&] { c->OnDestroy(); });
        if (c->gameObject_) std::erase(c->gameObject_->components_, c);
    }
    double now = Time::Now();
    std::vector<std::weak_ptr<GameObject>> due;
    // Due objects are collected before any is destroyed, because OnDestroy may queue more and
    // change destroyQueue_ during the walk. The 1e-6 absorbs rounding: an object due at 10.5 goes
    // when the clock reads 10.4999995.
    std::erase_if(destroyQueue_, [&](const PendingDestroy& p) {
        if (p.object.expired()) return true;
        if (p.due <= now + 1e-6) {
            due.push_back(p.object);
            return true;
        }
        return false;
    });
    for (auto& w : due)
        if (auto g = w.lock()) DestroyNow(g.get());

    if (!pendingScene_.empty()) {
        // Copied because LoadSceneNow clears pendingScene_ before using its argument, which would
        // empty a reference to it.
        std::string name = pendingScene_;
        LoadSceneNow(name);
    }

    CloseGaps(updaters_, [](Component& c) -> std::size_t& { return c.updateIndex_; });
    CloseGaps(lateUpdaters_, [](Component& c) -> std::size_t& { return c.lateIndex_; });
}

// ---- instantiation ----

namespace {

struct CloneMaps {
    std::unordered_map<const GameObject*, std::shared_ptr<GameObject>> objects;
    std::unordered_map<const Component*, std::shared_ptr<Component>> components;
    std::vector<std::shared_ptr<Component>> copies;  // in tree order
};

std::shared_ptr<GameObject> CloneObject(const GameObject& src, CloneMaps& maps) {
    auto go = GameObject::Create(src.name);
    go->tag = src.tag;
    go->layer = src.layer;
    go->SetActive(src.activeSelf());
    Transform& t = go->transform();
    t.SetLocalPosition(src.transform().localPosition());
    t.SetLocalRotation(src.transform().localRotation());
    t.SetLocalScale(src.transform().localScale());
    maps.objects[&src] = go;
    // Relies on the Transform being a new object's first component. It is mapped so that
    // references to it follow the copy, but it is not in copies, so it gets neither Reflect nor
    // OnCloned.
    maps.components[&src.transform()] = go->Components()[0];
    for (auto& c : src.Components()) {
        if (dynamic_cast<const Transform*>(c.get())) continue;
        auto copy = c->Clone();
        maps.components[c.get()] = copy;
        maps.copies.push_back(copy);
        // Nothing wakes here, since the new object is not in the scene yet.
        go->Attach(copy);
    }
    for (auto& child : src.transform().Children()) {
        auto cc = CloneObject(*child, maps);
        cc->transform().SetParent(&go->transform(), false);
    }
    return go;
}

// Re-points references that name something inside the copied tree.
class Repointer final : public FieldsBase {
  public:
    explicit Repointer(const CloneMaps& m) : maps_(m) {}
    void ObjectRef(const char*, Handle<GameObject>& v) override { Map(v); }
    void ObjectRefList(const char*, std::vector<Handle<GameObject>>& v) override {
        for (auto& h : v) Map(h);
    }
    void ComponentRef(const char*, ComponentSlot& slot) override { Map(slot); }
    void ComponentRefList(const char*, std::size_t count,
                          const std::function<ComponentSlot&(std::size_t)>& at,
                          const std::function<void(std::size_t)>&) override {
        for (std::size_t i = 0; i < count; ++i) Map(at(i));
    }

  private:
    void Map(Handle<GameObject>& h) {
        // A null handle, or one naming an object outside the tree, has no entry and is kept, so a
        // copy shares outside references with its source.
        auto it = maps_.objects.find(h.Get());
        if (it != maps_.objects.end()) h = Handle<GameObject>(it->second);
    }
    void Map(ComponentSlot& slot) {
        auto cur = slot.Get();
        if (!cur) return;
        auto it = maps_.components.find(cur.get());
        if (it != maps_.components.end()) slot.Set(it->second);
    }
    const CloneMaps& maps_;
};

}  // namespace

std::shared_ptr<GameObject> CloneTree(const GameObject& original) {
    CloneMaps maps;
    auto root = CloneObject(original, maps);
    Repointer rp(maps);
    // A reference may point to an object later in the tree, so all copies must exist before
    // re-pointing, and every reference is settled before the first OnCloned.
    for (auto& copy : maps.copies) copy->Reflect(rp);
    for (auto& copy : maps.copies) copy->OnCloned();
    return root;
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    auto root = CloneTree(original);
    GameObject* raw = root.get();
    if (parent) {
        // The copied local placement is kept and now counts from the parent. Under a parent
        // outside the scene the copy stays asleep.
        root->transform().SetParent(parent, false);
        // SetParent has taken ownership and woken the tree when the parent is in the scene.
    } else {
        SceneManager::Instance().AddRoot(std::move(root));
    }
    return raw;
}

}  // namespace engine
