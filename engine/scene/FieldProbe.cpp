/*
 * Finds one field by name by running a component's Reflect with a visitor that compares each name
 * it handles and records a FieldState on a match. The visit isn't cut short, so a later field of
 * the same name replaces the earlier result. Nothing is written to the fields, and nested records
 * are reported but not entered.
 */
#include "engine/scene/FieldProbe.h"

#include "engine/scene/GameObject.h"

namespace engine {
namespace {

class Probe final : public FieldsBase {
  public:
    explicit Probe(const std::string& n) : name_(n) {}
    // Stays empty until a name matches, which is how ProbeField tells an absent field from one
    // whose state is all defaults.
    std::optional<FieldState> result;

    void Field(const char* n, bool&) override { Plain(n); }
    void Field(const char* n, std::int32_t&) override { Plain(n); }
    void Field(const char* n, float&) override { Plain(n); }
    void Field(const char* n, std::string&) override { Plain(n); }
    void Field(const char* n, Vec3&) override { Plain(n); }
    void Field(const char* n, Color&) override { Plain(n); }
    void Field(const char* n, std::vector<float>& v) override { PlainList(n, v.size()); }
    void Field(const char* n, std::vector<std::string>& v) override { PlainList(n, v.size()); }
    void EnumField(const char* n, std::int32_t&, std::initializer_list<const char*>) override {
        Plain(n);
    }
    void ObjectRef(const char* n, Handle<GameObject>& v) override {
        if (Is(n)) result = FieldState{true, false, !v.IsNull(), 0, 0};
    }
    // isSet stays false for lists. Each null handle adds one, so three handles with one null give
    // count 3 and nullEntries 1.
    void ObjectRefList(const char* n, std::vector<Handle<GameObject>>& v) override {
        if (!Is(n)) return;
        FieldState s{true, true, false, v.size(), 0};
        for (auto& h : v) s.nullEntries += h.IsNull();
        result = s;
    }
    void ComponentRef(const char* n, ComponentSlot& slot) override {
        if (Is(n)) result = FieldState{true, false, slot.Get() != nullptr, 0, 0};
    }
    void ComponentRefList(const char* n, std::size_t count,
                          const std::function<ComponentSlot&(std::size_t)>& at,
                          const std::function<void(std::size_t)>&) override {
        if (!Is(n)) return;
        FieldState s{true, true, false, count, 0};
        for (std::size_t i = 0; i < count; ++i) s.nullEntries += at(i).Get() == nullptr;
        result = s;
    }
    // Judged by the path alone: a template reference counts as set when its path isn't empty.
    void TemplateRef(const char* n, TemplateSlot& slot) override {
        if (Is(n)) result = FieldState{true, false, !slot.Path().empty(), 0, 0};
    }
    void TemplateRefList(const char* n, std::size_t count,
                         const std::function<TemplateSlot&(std::size_t)>& at,
                         const std::function<void(std::size_t)>&) override {
        if (!Is(n)) return;
        FieldState s{true, true, false, count, 0};
        for (std::size_t i = 0; i < count; ++i) s.nullEntries += at(i).Path().empty();
        result = s;
    }
    // kSkip makes RecordList return before it touches an element, so a field of the same name
    // inside a record can't be taken for this one.
    std::size_t BeginList(const char* n, std::size_t current) override {
        if (Is(n)) result = FieldState{false, true, false, current, 0};
        return kSkip;  // records inside are not looked at
    }
    // False keeps Fields::Record from reflecting the nested record and from calling EndRecord. The
    // default FieldState says only that the field exists.
    bool BeginRecord(const char* n) override {
        if (Is(n)) result = FieldState{};
        return false;
    }

  private:
    bool Is(const char* n) const { return name_ == n; }
    void Plain(const char* n) {
        if (Is(n)) result = FieldState{};
    }
    void PlainList(const char* n, std::size_t size) {
        if (Is(n)) result = FieldState{false, true, false, size, 0};
    }
    std::string name_;
};

}  // namespace

std::optional<FieldState> ProbeField(Component& c, const std::string& name) {
    Probe p(name);
    c.Reflect(p);
    return p.result;
}

}  // namespace engine
