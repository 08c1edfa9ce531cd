/*
 * Checks that cloning a component carries over each field its Reflect reports. One visitor changes
 * the values, a second writes them out as text, and the test compares the text of the changed
 * original with the text of its clone. The component types come from the registry by name, so a
 * newly registered type is covered without a new test. The order matters: the default text is
 * taken before the values change, and the changed text before the clone is made, or the comparison
 * would prove nothing.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "support/GameFixture.h"

namespace {

// Gives every reflected field a value other than its default (lists get two entries).
class Scramble final : public engine::FieldsBase {
  public:
    // The anchor gives object references a target that is not null, so a reference that starts as
    // null visibly changes.
    explicit Scramble(engine::Handle<engine::GameObject> anchor) : anchor_(anchor) {}
    void Field(const char*, bool& v) override { v = !v; }
    // Adding instead of assigning makes the result differ from whatever default the type has: 0
    // becomes 3, and 5 becomes 8.
    void Field(const char*, std::int32_t& v) override { v += 3; }
    void Field(const char*, float& v) override { v += 1.25f; }
    void Field(const char*, std::string& v) override { v += "x"; }
    void Field(const char*, engine::Vec3& v) override { v = v + engine::Vec3{1, 2, 3}; }
    void Field(const char*, engine::Color& v) override { v = {0.1f, 0.2f, 0.3f, 0.4f}; }
    void Field(const char*, std::vector<float>& v) override { v.push_back(7); }
    void Field(const char*, std::vector<std::string>& v) override { v.push_back("x"); }
    void EnumField(const char*, std::int32_t& v, std::initializer_list<const char*> n) override {
        // Steps to the next value and wraps, so the result stays a valid index: with three names,
        // 2 becomes 0. An empty name list uses 2 as the divisor, which avoids a modulo by zero and
        // still turns 0 into 1.
        v = (v + 1) % static_cast<std::int32_t>(n.size() > 0 ? n.size() : 2);
    }
    void ObjectRef(const char*, engine::Handle<engine::GameObject>& v) override { v = anchor_; }
    void ObjectRefList(const char*, std::vector<engine::Handle<engine::GameObject>>& v) override {
        v.assign(2, anchor_);
    }
    void ComponentRefList(const char*, std::size_t,
                          const std::function<engine::ComponentSlot&(std::size_t)>&,
                          const std::function<void(std::size_t)>& resize) override {
        // Only the length changes here. The two slots stay as resize leaves them, so for such a
        // list the clone is checked by its size.
        resize(2);
    }
    void TemplateRefList(const char*, std::size_t,
                         const std::function<engine::TemplateSlot&(std::size_t)>&,
                         const std::function<void(std::size_t)>& resize) override {
        resize(2);
    }
    // Answers two whatever the current length is. IsReading returns true to match: this visitor
    // supplies values, it does not just look at them.
    std::size_t BeginList(const char*, std::size_t) override { return 2; }
    bool IsReading() const override { return true; }

  private:
    engine::Handle<engine::GameObject> anchor_;
};

// Every reflected field as text.
class Dump final : public engine::FieldsBase {
  public:
    // Text piles up here across calls, so one Dump serves one component; Text makes a new one each
    // time.
    std::ostringstream out;
    void Field(const char* n, bool& v) override { out << n << "=" << v << ";"; }
    void Field(const char* n, std::int32_t& v) override { out << n << "=" << v << ";"; }
    void Field(const char* n, float& v) override { out << n << "=" << v << ";"; }
    void Field(const char* n, std::string& v) override { out << n << "=" << v << ";"; }
    void Field(const char* n, engine::Vec3& v) override {
        out << n << "=" << v.x << "," << v.y << "," << v.z << ";";
    }
    void Field(const char* n, engine::Color& v) override {
        out << n << "=" << v.r << "," << v.g << "," << v.b << "," << v.a << ";";
    }
    void Field(const char* n, std::vector<float>& v) override {
        out << n << "[" << v.size() << "];";
    }
    void Field(const char* n, std::vector<std::string>& v) override {
        out << n << "[" << v.size() << "];";
    }
    void EnumField(const char* n, std::int32_t& v, std::initializer_list<const char*>) override {
        out << n << "=" << v << ";";
    }
    void ObjectRef(const char* n, engine::Handle<engine::GameObject>& v) override {
        // The handle is tested before it is followed, so a null reference prints "null". A set one
        // prints the target's name, which is the same for original and clone when both point at
        // the anchor.
        out << n << "->" << (v ? v->name : "null") << ";";
    }
    void ObjectRefList(const char* n, std::vector<engine::Handle<engine::GameObject>>& v) override {
        out << n << "[" << v.size() << "];";
    }
    void ComponentRef(const char* n, engine::ComponentSlot& s) override {
        out << n << "->" << (s.Get() ? "set" : "null") << ";";
    }
    void ComponentRefList(const char* n, std::size_t count,
                          const std::function<engine::ComponentSlot&(std::size_t)>&,
                          const std::function<void(std::size_t)>&) override {
        out << n << "[" << count << "];";
    }
    void TemplateRef(const char* n, engine::TemplateSlot& s) override {
        out << n << ":" << s.Path() << ";";
    }
    void TemplateRefList(const char* n, std::size_t count,
                         const std::function<engine::TemplateSlot&(std::size_t)>&,
                         const std::function<void(std::size_t)>&) override {
        out << n << "[" << count << "];";
    }
    std::size_t BeginList(const char* n, std::size_t current) override {
        out << n << "[" << current << "]{";
        // Handing back the length unchanged keeps a list as it is while it is printed. The brace
        // opened here is closed by EndList.
        return current;
    }
    void EndList() override { out << "}"; }
};

// The component is not const because the visitor interface takes its fields by mutable reference;
// Dump itself changes none of them.
std::string Text(engine::Component& c) {
    Dump d;
    c.Reflect(d);
    return d.out.str();
}

class CloneTest : public testsupport::GameTest {};

// A field a component's Reflect lists is copied on instantiation; one it does not list is
// run-time state and starts fresh (each service's tests check their own).
TEST_F(CloneTest, EveryComponentTypeCopiesEachReflectedField) {
    engine::GameObject* anchor = Spawn("Anchor");
    int withFields = 0;
    for (const std::string& type : engine::ComponentRegistry::Names()) {
        SCOPED_TRACE(type);
        auto original = engine::ComponentRegistry::Create(type);
        // An ASSERT, not an EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(original, nullptr);
        const std::string defaults = Text(*original);
        Scramble scramble(anchor->MakeHandle());
        original->Reflect(scramble);
        // Switched off separately and checked through its own getter, since Text shows only what
        // Reflect lists.
        original->SetEnabled(false);
        const std::string scrambled = Text(*original);
        if (scrambled == defaults) continue;  // nothing to copy
        ++withFields;
        auto copy = original->Clone();
        EXPECT_STREQ(copy->TypeName(), original->TypeName());
        EXPECT_EQ(Text(*copy), scrambled);
        EXPECT_FALSE(copy->enabled());
    }
    // Guards against an empty pass: with few or no types registered, the loop would finish without
    // having compared anything.
    EXPECT_GT(withFields, 20) << "the registry holds the engine's and the game's types";
}

}  // namespace
