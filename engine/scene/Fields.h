#pragma once
// Field reflection: a component or designer record lists its fields once, in Reflect(Fields&),
// and the engine uses that list to read it from a data file and to re-point references when
// an object tree is copied.

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Handle.h"

namespace engine {

class Component;
class GameObject;
template <class T>
class Prefab;
template <class T>
class AssetRef;

// A type-erased reference field to a component of some type.
class ComponentSlot {
  public:
    virtual ~ComponentSlot() = default;
    virtual std::shared_ptr<Component> Get() const = 0;
    // False when `c` is not of the slot's type.
    virtual bool Set(const std::shared_ptr<Component>& c) = 0;
    virtual bool Accepts(const Component& c) const = 0;
    virtual const char* TypeName() const = 0;
};

// A type-erased template (prefab) field: a path relative to the data folder.
class TemplateSlot {
  public:
    virtual ~TemplateSlot() = default;
    virtual std::string Path() const = 0;
    // Loads the template at `path`; false with `why` set when its root lacks the wanted type.
    virtual bool Load(const std::string& path, std::string& why) = 0;
    virtual const char* TypeName() const = 0;
    // The template reference itself (copying components).
    virtual std::any Value() const = 0;
    virtual void SetValue(const std::any& v) = 0;
};

// A type-erased designer asset field (a JSON record file).
class AssetSlot {
  public:
    virtual ~AssetSlot() = default;
    virtual bool Load(const std::string& path, std::string& why) = 0;
    // The asset reference itself (copying components).
    virtual std::any Value() const = 0;
    virtual void SetValue(const std::any& v) = 0;
};

class Fields {
  public:
    virtual ~Fields() = default;

    virtual void Field(const char* name, bool& v) = 0;
    virtual void Field(const char* name, std::int32_t& v) = 0;
    virtual void Field(const char* name, float& v) = 0;
    virtual void Field(const char* name, std::string& v) = 0;
    virtual void Field(const char* name, Vec3& v) = 0;
    virtual void Field(const char* name, Color& v) = 0;
    virtual void Field(const char* name, std::vector<float>& v) = 0;
    virtual void Field(const char* name, std::vector<std::string>& v) = 0;

    // An enumeration stored as a number or as one of `names` (names[i] has value i).
    template <class E>
    void Enum(const char* name, E& e, std::initializer_list<const char*> names) {
        std::int32_t v = static_cast<std::int32_t>(e);
        EnumField(name, v, names);
        e = static_cast<E>(v);
    }

    // A reference to an object of the same tree, by path.
    virtual void ObjectRef(const char* name, Handle<GameObject>& v) = 0;
    virtual void ObjectRefList(const char* name, std::vector<Handle<GameObject>>& v) = 0;

    // A reference to a component of the same tree: the object's path; the component is the
    // first of type T on that object.
    template <class T>
    void Ref(const char* name, Handle<T>& h);
    template <class T>
    void RefList(const char* name, std::vector<Handle<T>>& list);

    // Template (prefab) references, by path relative to the data folder.
    template <class T>
    void Template(const char* name, Prefab<T>& p);
    template <class T>
    void TemplateList(const char* name, std::vector<Prefab<T>>& list);

    // A designer asset (a record in a JSON file of its own), by path relative to the data folder.
    template <class T>
    void Asset(const char* name, AssetRef<T>& a);

    // A nested record, and a list of records; R has `void Reflect(Fields&)`.
    template <class R>
    void Record(const char* name, R& r) {
        if (BeginRecord(name)) {
            r.Reflect(*this);
            EndRecord();
        }
    }
    template <class R>
    void RecordList(const char* name, std::vector<R>& list) {
        std::size_t n = BeginList(name, list.size());
        if (n == kSkip) return;
        if (IsReading()) list.resize(n);
        for (std::size_t i = 0; i < list.size(); ++i) {
            BeginElement(i);
            list[i].Reflect(*this);
            EndElement();
        }
        EndList();
    }

    // Marks fields the data must give (the game cannot do without them); a reader of data
    // fails with "missing" when one is absent. Other visitors ignore it.
    virtual void Require(std::initializer_list<const char*>) {}

    // Reading visitors fill fields from data; others only look at them.
    virtual bool IsReading() const = 0;

    static constexpr std::size_t kSkip = static_cast<std::size_t>(-1);

    // Primitives the templates above are built on.
    virtual void EnumField(const char* name, std::int32_t& v,
                           std::initializer_list<const char*> names) = 0;
    virtual void ComponentRef(const char* name, ComponentSlot& slot) = 0;
    virtual void ComponentRefList(const char* name, std::size_t count,
                                  const std::function<ComponentSlot&(std::size_t)>& at,
                                  const std::function<void(std::size_t)>& resize) = 0;
    virtual void TemplateRef(const char* name, TemplateSlot& slot) = 0;
    virtual void TemplateRefList(const char* name, std::size_t count,
                                 const std::function<TemplateSlot&(std::size_t)>& at,
                                 const std::function<void(std::size_t)>& resize) = 0;
    virtual void AssetRefField(const char* name, AssetSlot& slot) = 0;
    virtual bool BeginRecord(const char* name) = 0;
    virtual void EndRecord() = 0;
    // Returns the element count (reading: the data's; otherwise `current`), or kSkip.
    virtual std::size_t BeginList(const char* name, std::size_t current) = 0;
    virtual void BeginElement(std::size_t i) = 0;
    virtual void EndElement() = 0;
    virtual void EndList() = 0;
};

// A visitor that does nothing: the base for visitors interested in only some kinds of field.
class FieldsBase : public Fields {
  public:
    void Field(const char*, bool&) override {}
    void Field(const char*, std::int32_t&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, std::string&) override {}
    void Field(const char*, Vec3&) override {}
    void Field(const char*, Color&) override {}
    void Field(const char*, std::vector<float>&) override {}
    void Field(const char*, std::vector<std::string>&) override {}
    void EnumField(const char*, std::int32_t&, std::initializer_list<const char*>) override {}
    void ObjectRef(const char*, Handle<GameObject>&) override {}
    void ObjectRefList(const char*, std::vector<Handle<GameObject>>&) override {}
    void ComponentRef(const char*, ComponentSlot&) override {}
    void ComponentRefList(const char*, std::size_t,
                          const std::function<ComponentSlot&(std::size_t)>&,
                          const std::function<void(std::size_t)>&) override {}
    void TemplateRef(const char*, TemplateSlot&) override {}
    void TemplateRefList(const char*, std::size_t, const std::function<TemplateSlot&(std::size_t)>&,
                         const std::function<void(std::size_t)>&) override {}
    void AssetRefField(const char*, AssetSlot&) override {}
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}
    std::size_t BeginList(const char*, std::size_t current) override { return current; }
    void BeginElement(std::size_t) override {}
    void EndElement() override {}
    void EndList() override {}
    bool IsReading() const override { return false; }
};

}  // namespace engine

#include "engine/scene/FieldsImpl.h"
