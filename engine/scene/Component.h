#pragma once
// Components: what is attached to a scene object. A component has an enabled flag and the
// lifecycle callbacks: Awake (once, when its object first becomes active in the scene),
// OnEnable, Start (before its first Update), Update, LateUpdate, OnDisable, OnDestroy.
// Deactivating its object disables it (OnDisable); destroying runs OnDisable then OnDestroy.
// Disabling or destroying also ends every routine the component owns.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/scene/Fields.h"
#include "engine/scene/Handle.h"
#include "engine/time/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

class Component : public std::enable_shared_from_this<Component> {
  public:
    Component() = default;
    virtual ~Component();
    // Copying is only done by Clone (instantiation); the copy belongs to no object yet.
    Component(const Component& o)
        : std::enable_shared_from_this<Component>(), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;

    // Registered type name, as written in data files.
    virtual const char* TypeName() const = 0;
    // A new component of the same type with the enabled flag and every reflected field of this
    // one (engine/scene/FieldCopy.h); its run-time state starts fresh.
    virtual std::shared_ptr<Component> Clone() const = 0;
    // The fields read from data and re-pointed on instantiation.
    virtual void Reflect(Fields&) {}
    // One address per concrete type made with ComponentOf (null otherwise): lets ComponentCast
    // tell a final type by one comparison instead of a walk of the type hierarchy.
    virtual const void* TypeKey() const { return nullptr; }

    GameObject& gameObject() const { return *gameObject_; }
    bool HasObject() const { return gameObject_ != nullptr; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // True between OnEnable and OnDisable.
    bool IsLive() const { return live_; }
    // Changes whenever any component goes live or stops being live: what the live components
    // of an object are may have changed since.
    static std::uint64_t LivenessStamp() { return livenessChanges_; }
    bool IsDestroyed() const { return destroyed_; }

    template <class T>
    T* GetComponent() const;

    // Physics callbacks, delivered by the physics service to the components of both objects
    // involved (engine/physics).
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) { staySilent_ |= kTriggerStaySilent; }
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) { staySilent_ |= kCollisionStaySilent; }
    virtual void OnCollisionExit(const Collision&) {}
    // False once a stay callback has reached this component's empty default: a type that does
    // not override it never hears stays, so the physics service stops sending them.
    bool HearsStay(bool trigger) const {
        return !(staySilent_ & (trigger ? kTriggerStaySilent : kCollisionStaySilent));
    }

    // Routines owned by this component (see engine/time/Routine.h).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

  protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The empty defaults mark the component as one the scene need not call again (so an
    // override never calls them).
    virtual void Update() { quiet_ |= kNoUpdate; }
    virtual void LateUpdate() { quiet_ |= kNoLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // After Clone and reference re-pointing, before the copy enters the scene.
    virtual void OnCloned() {}
    // Clone's work: `copy` (fresh, of this type) takes the enabled flag and reflected fields.
    void CopyInto(Component& copy) const;

  private:
    friend class GameObject;
    friend class SceneManager;
    friend std::shared_ptr<GameObject> CloneTree(const GameObject& original);

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    static constexpr std::uint8_t kTriggerStaySilent = 1, kCollisionStaySilent = 2;
    std::uint8_t staySilent_ = 0;
    static constexpr std::uint8_t kNoUpdate = 1, kNoLateUpdate = 2;
    std::uint8_t quiet_ = 0;  // which of Update and LateUpdate the type leaves empty
    // Places in the scene's update lists while live (-1: not in the list).
    std::size_t updateIndex_ = static_cast<std::size_t>(-1);
    std::size_t lateIndex_ = static_cast<std::size_t>(-1);
    static inline std::uint64_t livenessChanges_ = 0;
};

namespace component_detail {
template <class T>
inline constexpr char kTypeKey = 0;
// A final type made with ComponentOf of itself: only objects of exactly that type carry its key.
template <class T>
concept KeyedFinal = std::is_final_v<T> && requires {
    typename T::KeyedType;
} && std::is_same_v<typename T::KeyedType, T>;
}  // namespace component_detail

// dynamic_cast<T*>(c), by the type key when T is a final component type.
template <class T>
T* ComponentCast(Component* c) {
    using U = std::remove_cv_t<T>;
    if constexpr (component_detail::KeyedFinal<U>) {
        return c && c->TypeKey() == &component_detail::kTypeKey<U> ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}
template <class T>
const T* ComponentCast(const Component* c) {
    return ComponentCast<const T>(const_cast<Component*>(c));
}

// Implements TypeName and Clone for a concrete component type:
//   class Mover : public engine::ComponentOf<Mover> { public: static constexpr const char*
//   kTypeName = "Mover"; };
template <class Derived, class Base = Component>
class ComponentOf : public Base {
  public:
    using KeyedType = Derived;
    const char* TypeName() const override { return Derived::kTypeName; }
    const void* TypeKey() const override { return &component_detail::kTypeKey<Derived>; }
    std::shared_ptr<Component> Clone() const override {
        if constexpr (std::is_default_constructible_v<Derived>) {
            auto copy = std::make_shared<Derived>();
            this->CopyInto(*copy);
            return copy;
        } else {
            // Only types made in code with arguments; data files need a default constructor.
            return std::make_shared<Derived>(static_cast<const Derived&>(*this));
        }
    }
};

// The object's path and the component's type, as error lines name them:
// "Town/Neutral_3" (NeutralView). A component on no object is named by its type only.
std::string Describe(const Component& c);

template <class T>
Handle<T> HandleTo(T* c) {
    if (!c) return {};
    return Handle<T>(std::dynamic_pointer_cast<T>(c->shared_from_this()));
}

}  // namespace engine
