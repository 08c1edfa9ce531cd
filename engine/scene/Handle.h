#pragma once
// Weak handle to a scene object or component: reads as null once the target is destroyed.
// Everything that may outlive a scene object (tweens, routines, delayed tasks, actors) holds one.

#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const std::shared_ptr<T>& p) : ptr_(p) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& o) : ptr_(o.Weak()) {}

    // Null when the target has been destroyed (or was never set).
    T* Get() const { return ptr_.lock().get(); }
    std::shared_ptr<T> Lock() const { return ptr_.lock(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return !ptr_.expired(); }
    bool IsNull() const { return ptr_.expired(); }
    void Reset() { ptr_.reset(); }

    // Identity: two handles are equal when they name the same object (or both nothing).
    template <class U>
    bool operator==(const Handle<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(std::nullptr_t) const { return IsNull(); }

    const std::weak_ptr<T>& Weak() const { return ptr_; }

private:
    std::weak_ptr<T> ptr_;
};

template <class T, class U>
Handle<T> HandleCast(const Handle<U>& h) {
    return Handle<T>(std::dynamic_pointer_cast<T>(h.Lock()));
}

}  // namespace engine
