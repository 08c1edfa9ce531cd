/*
 * Copies a component by running Reflect twice: Take records the source's values into one flat list
 * of std::any, then Give visits the copy and hands them out in the same order. Field names are
 * ignored, so a value finds its field by position alone, and both Reflect calls must visit the
 * same fields in the same order. Lists put their length ahead of their entries, which lets Give
 * size the copy's list before filling it.
 */
#include "engine/scene/FieldCopy.h"

#include <any>
#include <cstddef>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
namespace {

// Takes every field of the source in visiting order.
class Take final : public Fields {
  public:
    // Nesting leaves no mark here: a list of two records with one float each is stored as the size
    // 2 followed by the two floats.
    std::vector<std::any> values;

    void Field(const char*, bool& v) override { values.emplace_back(v); }
    void Field(const char*, std::int32_t& v) override { values.emplace_back(v); }
    void Field(const char*, float& v) override { values.emplace_back(v); }
    void Field(const char*, std::string& v) override { values.emplace_back(v); }
    void Field(const char*, Vec3& v) override { values.emplace_back(v); }
    void Field(const char*, Color& v) override { values.emplace_back(v); }
    void Field(const char*, std::vector<float>& v) override { values.emplace_back(v); }
    void Field(const char*, std::vector<std::string>& v) override { values.emplace_back(v); }
    // Stored as the plain number. Fields::Enum casts it back to the enumeration once Give has
    // written it.
    void EnumField(const char*, std::int32_t& v, std::initializer_list<const char*>) override {
        values.emplace_back(v);
    }
    void ObjectRef(const char*, Handle<GameObject>& v) override { values.emplace_back(v); }
    void ObjectRefList(const char*, std::vector<Handle<GameObject>>& v) override {
        values.emplace_back(v);
    }
    // A null reference still takes up an entry, as an empty pointer, so the fields after it keep
    // their positions.
    void ComponentRef(const char*, ComponentSlot& slot) override {
        values.emplace_back(slot.Get());
    }
    void ComponentRefList(const char*, std::size_t count,
                          const std::function<ComponentSlot&(std::size_t)>& at,
                          const std::function<void(std::size_t)>&) override {
        values.emplace_back(count);
        for (std::size_t i = 0; i < count; ++i) values.emplace_back(at(i).Get());
    }
    // Value already returns an std::any holding the typed reference, and only the slot's SetValue
    // needs to know that type.
    void TemplateRef(const char*, TemplateSlot& slot) override { values.push_back(slot.Value()); }
    void TemplateRefList(const char*, std::size_t count,
                         const std::function<TemplateSlot&(std::size_t)>& at,
                         const std::function<void(std::size_t)>&) override {
        values.emplace_back(count);
        for (std::size_t i = 0; i < count; ++i) values.push_back(at(i).Value());
    }
    void AssetRefField(const char*, AssetSlot& slot) override { values.push_back(slot.Value()); }
    // True makes Fields::Record go into the nested record, whose fields then join the same flat
    // list.
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}
    // Returning the size unchanged makes RecordList visit every element, right after the size that
    // Give will pop first.
    std::size_t BeginList(const char*, std::size_t current) override {
        values.emplace_back(current);
        return current;
    }
    void BeginElement(std::size_t) override {}
    void EndElement() override {}
    void EndList() override {}
    bool IsReading() const override { return false; }
};

// Gives them to the copy in the same order (a reading visitor: lists take the source's size).
class Give final : public Fields {
  public:
    // Only refers to the list, so the Take that owns it must outlive this visitor.
    explicit Give(std::vector<std::any>& v) : values_(v) {}

    void Field(const char*, bool& v) override { Next(v); }
    void Field(const char*, std::int32_t& v) override { Next(v); }
    void Field(const char*, float& v) override { Next(v); }
    void Field(const char*, std::string& v) override { Next(v); }
    void Field(const char*, Vec3& v) override { Next(v); }
    void Field(const char*, Color& v) override { Next(v); }
    void Field(const char*, std::vector<float>& v) override { Next(v); }
    void Field(const char*, std::vector<std::string>& v) override { Next(v); }
    void EnumField(const char*, std::int32_t& v, std::initializer_list<const char*>) override {
        Next(v);
    }
    void ObjectRef(const char*, Handle<GameObject>& v) override { Next(v); }
    void ObjectRefList(const char*, std::vector<Handle<GameObject>>& v) override { Next(v); }
    // Popping a null pointer clears the slot. The target is still the one the source points at;
    // this step does no re-pointing.
    void ComponentRef(const char*, ComponentSlot& slot) override {
        slot.Set(Pop<std::shared_ptr<Component>>());
    }
    // The copy's own count is ignored. With three entries in the source, this pops 3, resizes the
    // list to 3, then pops three pointers. The resize must come before at(i), which refers to an
    // existing entry.
    void ComponentRefList(const char*, std::size_t,
                          const std::function<ComponentSlot&(std::size_t)>& at,
                          const std::function<void(std::size_t)>& resize) override {
        auto n = Pop<std::size_t>();
        resize(n);
        for (std::size_t i = 0; i < n; ++i) at(i).Set(Pop<std::shared_ptr<Component>>());
    }
    void TemplateRef(const char*, TemplateSlot& slot) override { slot.SetValue(PopAny()); }
    void TemplateRefList(const char*, std::size_t,
                         const std::function<TemplateSlot&(std::size_t)>& at,
                         const std::function<void(std::size_t)>& resize) override {
        auto n = Pop<std::size_t>();
        resize(n);
        for (std::size_t i = 0; i < n; ++i) at(i).SetValue(PopAny());
    }
    void AssetRefField(const char*, AssetSlot& slot) override { slot.SetValue(PopAny()); }
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}
    // RecordList resizes the copy to this number because IsReading is true here, then reflects
    // each element in turn.
    std::size_t BeginList(const char*, std::size_t) override { return Pop<std::size_t>(); }
    void BeginElement(std::size_t) override {}
    void EndElement() override {}
    void EndList() override {}
    bool IsReading() const override { return true; }

  private:
    // The bounds-checked at() throws std::out_of_range if the copy visits more fields than the
    // source recorded.
    const std::any& PopAny() { return values_.at(next_++); }
    template <class T>
    T Pop() {
        return std::any_cast<T>(PopAny());
    }
    // The stored type must match exactly, with no numeric conversion: an std::int32_t entry read
    // as a float throws std::bad_any_cast. The cast to a reference avoids a temporary copy of
    // strings and vectors.
    template <class T>
    void Next(T& v) {
        v = std::any_cast<const T&>(PopAny());
    }
    std::vector<std::any>& values_;
    std::size_t next_ = 0;
};

}  // namespace

// The source must be visited in full before Give starts, since Give reads entries from the front
// of the finished list.
void CopyReflectedFields(Component& from, Component& to) {
    Take take;
    from.Reflect(take);
    Give give(take.values);
    to.Reflect(give);
}

}  // namespace engine
