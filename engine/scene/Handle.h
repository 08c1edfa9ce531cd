#pragma once
// Weak handle to a scene object or component: reads as null once the target is destroyed.
// Everything that may outlive a scene object (tweens, routines, delayed tasks, actors) holds one.

#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

class Component;
class GameObject;
// True once the engine has destroyed the object, even if some code still holds it.
bool IsDestroyedObject(const Component& c);
bool IsDestroyedObject(const GameObject& g);

template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const std::shared_ptr<T>& p) : ptr_(p), raw_(p.get()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& o) {
        // Converted while alive (a dangling pointer is never adjusted).
        std::shared_ptr<T> p = o.Weak().lock();
        ptr_ = p;
        raw_ = p.get();
    }

    // Null when the target has been destroyed (or was never set). Reads the pointer kept
    // beside the weak one, so asking costs no reference counting.
    T* Get() const {
        if (!raw_ || ptr_.expired() || IsDestroyedObject(*raw_)) return nullptr;
        return raw_;
    }
    std::shared_ptr<T> Lock() const {
        auto p = ptr_.lock();
        if (p && IsDestroyedObject(*p)) return nullptr;
        return p;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }
    void Reset() {
        ptr_.reset();
        raw_ = nullptr;
    }

    // Identity: two handles are equal when they name the same object (or both nothing).
    template <class U>
    bool operator==(const Handle<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(std::nullptr_t) const { return IsNull(); }

    const std::weak_ptr<T>& Weak() const { return ptr_; }

  private:
    std::weak_ptr<T> ptr_;
    T* raw_ = nullptr;  // read only while ptr_ has not expired
};

template <class T, class U>
Handle<T> HandleCast(const Handle<U>& h) {
    return Handle<T>(std::dynamic_pointer_cast<T>(h.Lock()));
}

}  // namespace engine
