/*
 * Wraps typed handles, templates and assets in adapters, so a visitor can work on them through the
 * type-erased slots. Each adapter refers to the caller's own field, and a Set, Load or SetValue
 * through it changes that field directly. The Fields members keep the adapter on the stack for one
 * visitor call, so a visitor must not hold on to a slot afterwards.
 */
#pragma once
// Template members of Fields: typed adapters over the type-erased slots.

#include <optional>

namespace engine {

// A declaration is enough, as the type is only compared by name in TypedTemplateSlot::TypeName.
struct GameObjectRoot;

template <class T>
class TypedComponentSlot final : public ComponentSlot {
  public:
    explicit TypedComponentSlot(Handle<T>& h) : h_(h) {}
    std::shared_ptr<Component> Get() const override { return h_.Lock(); }
    // Null clears the handle and counts as success. A component of another type returns false and
    // leaves the handle as it was.
    bool Set(const std::shared_ptr<Component>& c) override {
        if (!c) {
            h_.Reset();
            return true;
        }
        auto t = std::dynamic_pointer_cast<T>(c);
        if (!t) return false;
        h_ = Handle<T>(t);
        return true;
    }
    bool Accepts(const Component& c) const override { return dynamic_cast<const T*>(&c); }
    const char* TypeName() const override { return T::kTypeName; }

  private:
    Handle<T>& h_;
};

template <class T>
class TypedTemplateSlot final : public TemplateSlot {
  public:
    explicit TypedTemplateSlot(Prefab<T>& p) : p_(p) {}
    std::string Path() const override { return p_.path(); }
    bool Load(const std::string& path, std::string& why) override { return p_.Load(path, why); }
    std::any Value() const override { return p_; }
    // Throws std::bad_any_cast unless the value holds a Prefab of exactly this T.
    void SetValue(const std::any& v) override { p_ = std::any_cast<const Prefab<T>&>(v); }
    const char* TypeName() const override {
        // The branch not taken is discarded at compile time, so GameObjectRoot needs no kTypeName.
        if constexpr (std::is_same_v<T, GameObjectRoot>)
            return "GameObject";
        else
            return T::kTypeName;
    }

  private:
    Prefab<T>& p_;
};

template <class T>
class TypedAssetSlot final : public AssetSlot {
  public:
    explicit TypedAssetSlot(AssetRef<T>& a) : a_(a) {}
    bool Load(const std::string& path, std::string&) override {
        a_.Load(path);
        return true;
    }
    std::any Value() const override { return a_; }
    void SetValue(const std::any& v) override { a_ = std::any_cast<const AssetRef<T>&>(v); }

  private:
    AssetRef<T>& a_;
};

template <class T>
void Fields::Ref(const char* name, Handle<T>& h) {
    TypedComponentSlot<T> slot(h);
    ComponentRef(name, slot);
}

template <class T>
void Fields::RefList(const char* name, std::vector<Handle<T>>& list) {
    // One adapter serves the whole list. It holds a reference, which can't be rebound, so emplace
    // builds it anew for each index. A visitor must finish with at(0) before it calls at(1).
    std::optional<TypedComponentSlot<T>> slot;
    ComponentRefList(
        name, list.size(),
        [&](std::size_t i) -> ComponentSlot& {
            slot.emplace(list[i]);
            return *slot;
        },
        [&](std::size_t n) { list.resize(n); });
}

template <class T>
void Fields::Template(const char* name, Prefab<T>& p) {
    TypedTemplateSlot<T> slot(p);
    TemplateRef(name, slot);
}

template <class T>
void Fields::TemplateList(const char* name, std::vector<Prefab<T>>& list) {
    // As in RefList, a slot is good only until the next at call, and resizing the list also leaves
    // an earlier slot dangling if the storage moves.
    std::optional<TypedTemplateSlot<T>> slot;
    TemplateRefList(
        name, list.size(),
        [&](std::size_t i) -> TemplateSlot& {
            slot.emplace(list[i]);
            return *slot;
        },
        [&](std::size_t n) { list.resize(n); });
}

template <class T>
void Fields::Asset(const char* name, AssetRef<T>& a) {
    TypedAssetSlot<T> slot(a);
    AssetRefField(name, slot);
}

}  // namespace engine
