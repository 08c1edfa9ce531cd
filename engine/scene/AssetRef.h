#pragma once
// A designer asset reference: a record (with `void Reflect(Fields&)`) read from its own JSON
// file relative to the data folder, loaded once per process and shared.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/scene/DataSource.h"
#include "engine/scene/Fields.h"

namespace engine {

template <class T>
class AssetRef {
  public:
    AssetRef() = default;
    static AssetRef FromRecord(std::shared_ptr<T> record, std::string path = "") {
        AssetRef a;
        a.ptr_ = std::move(record);
        a.path_ = std::move(path);
        return a;
    }

    T* Get() const { return ptr_.get(); }
    T* operator->() const { return ptr_.get(); }
    T& operator*() const { return *ptr_; }
    const std::shared_ptr<T>& Ptr() const { return ptr_; }
    const std::string& path() const { return path_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    void Load(const std::string& path) {
        auto p = DataSource::Current().LoadRecord(
            path, typeid(T), [] { return std::static_pointer_cast<void>(std::make_shared<T>()); },
            [](void* r, Fields& f) { static_cast<T*>(r)->Reflect(f); });
        ptr_ = std::static_pointer_cast<T>(p);
        path_ = path;
    }

  private:
    std::shared_ptr<T> ptr_;
    std::string path_;
};

}  // namespace engine
