/*
 * Runs JSON scenes through engine::Assets and checks both the objects that come out and the
 * DataError that bad input raises. Probe declares fields of several kinds, so one component entry
 * in a scene exercises numbers, enums, vectors, object references, templates and settings records.
 * SetUp registers Probe and writes the template and settings files that the good scene names. The
 * tests then write their own scenes under scenes/ and load them by bare name, without folder or
 * extension. The fault tests depend on DataError giving the file, the field's path and the reason
 * separately.
 */
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/DataError.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Prefab.h"
#include "support/DataDirFixture.h"

namespace {

// The order must match the name list passed to f.Enum in Probe::Reflect: small is 0 and big is 1.
// That is why a bad kind is answered with the names or the range 0 to 1.
enum class Kind { small, big };

// A record with its own JSON file, reached through an AssetRef. It is not attached to an object,
// so it needs no component base and its Reflect overrides nothing.
struct Settings {
    std::int32_t count = 0;
    std::vector<std::string> names;
    void Reflect(engine::Fields& f) {
        f.Field("count", count);
        f.Field("names", names);
    }
};

class Probe : public engine::ComponentOf<Probe> {
  public:
    // Scenes and templates select this component by writing this string as "type". A name that is
    // not registered, such as "Nope" below, is an error.
    static constexpr const char* kTypeName = "Probe";
    // The defaults of speed and kind differ from the 2.5 and big of the loading test, so a field
    // that was skipped in reading would be noticed.
    float speed = 1;
    Kind kind = Kind::small;
    engine::Vec3 offset;
    // Given in JSON as an object path and turned into a handle to that object's transform. A path
    // that leads nowhere is an error, not an empty handle.
    engine::Handle<engine::Transform> target;
    std::vector<engine::Handle<engine::Transform>> points;
    // Names a template file. Get() gives the Probe inside the template, while root() gives the
    // object at its top.
    engine::Prefab<Probe> spawn;
    engine::AssetRef<Settings> settings;
    // The keys named here are the ones a Probe entry may hold besides "type". A misspelt key such
    // as "sped" is reported as an unknown field instead of being ignored.
    void Reflect(engine::Fields& f) override {
        f.Field("speed", speed);
        f.Enum("kind", kind, {"small", "big"});
        f.Field("offset", offset);
        f.Ref("target", target);
        f.RefList("points", points);
        f.Template("spawn", spawn);
        f.Asset("settings", settings);
    }
};

class SceneFileTest : public testsupport::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // Must come before any load, because the loader can build a component from its "type"
        // string only once that type is registered.
        engine::ComponentRegistry::Register<Probe>();
        dir.Write("settings.json", R"({"count": 3, "names": ["a", "b"]})");
        // The speed of 9 is neither Probe's default of 1 nor the 2.5 in the scene, so the
        // template's Probe cannot be mistaken for the scene's.
        dir.Write("probe.json",
                  R"({"name": "Spawned", "components": [{"type": "Probe", "speed": 9}]})");
    }
};

TEST_F(SceneFileTest, LoadsObjectsComponentsReferencesTemplatesAndAssets) {
    // Root's component names Child and Other, which both appear later in the text, so paths can be
    // resolved only after those objects exist. "Root/Child" starts from the top of the scene,
    // while "./Child" starts from the object that holds the component; both must reach the same
    // transform.
    dir.Write("scenes/test.json", R"({"objects": [
      {"name": "Root", "tag": "Enemy", "layer": "Enemy",
       "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0]},
       "components": [{"type": "Probe", "speed": 2.5, "kind": "big", "offset": [0, 1, 0],
                       "target": "Root/Child", "points": ["Root/Child", "./Child", "Other"],
                       "spawn": "probe.json", "settings": "settings.json"}],
       "children": [{"name": "Child", "active": false}]},
      {"name": "Other"}
    ]})");
    auto objs = engine::Assets::LoadSceneFile("test");
    // The result holds the top-level objects, Root and Other. Child is not counted and is found
    // through its parent.
    ASSERT_EQ(objs.size(), 2u);
    auto* p = objs[0]->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->kind, Kind::big);
    EXPECT_EQ(objs[0]->tag, "Enemy");
    EXPECT_EQ(objs[0]->layer, engine::Layers::NameToLayer("Enemy"));
    // The angle has been through a rotation and back, so it is compared with a tolerance.
    EXPECT_NEAR(objs[0]->transform().eulerAngles().y, 90, 1e-3);
    auto* child = objs[0]->Find("Child");
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->activeSelf());
    EXPECT_EQ(p->target.Get(), &child->transform());
    ASSERT_EQ(p->points.size(), 3u);
    EXPECT_EQ(p->points[1].Get(), &child->transform());
    EXPECT_EQ(p->points[2].Get(), &objs[1]->transform());
    ASSERT_TRUE(p->spawn);
    EXPECT_FLOAT_EQ(p->spawn.Get()->speed, 9);
    ASSERT_TRUE(p->settings);
    EXPECT_EQ(p->settings->count, 3);
    EXPECT_EQ(p->settings->names, (std::vector<std::string>{"a", "b"}));
    // Templates and assets are loaded once and shared.
    auto again = engine::Assets::LoadSceneFile("test");
    // Compares addresses, not contents: two separate copies with equal values would pass a value
    // check but would not be shared.
    EXPECT_EQ(again[0]->GetComponent<Probe>()->spawn.root(), p->spawn.root());
    EXPECT_EQ(again[0]->GetComponent<Probe>()->settings.Get(), p->settings.Get());
}

TEST_F(SceneFileTest, BadDataNamesFileFieldAndReason) {
    struct Case {
        std::string scene;
        // Compared exactly. The path starts at $ and adds .key for a member and [i] for an
        // element: in the case with X and Y, "X" is a good path but the 3 after it is not, which
        // gives points[1] of the first child's first component. It is empty where no single field
        // can be blamed, as with malformed JSON.
        std::string field;
        // Needs only to occur somewhere in the reported reason, so the rest of the message may
        // change freely.
        std::string reason;
    } cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "$.objects[0].components[0].type", "unknown component type \"Nope\""},
        {R"({"objects": [{"components": [{"type": "Probe", "speed": "fast"}]}]})",
         "$.objects[0].components[0].speed", "expected a number"},
        {R"({"objects": [{"components": [{"type": "Probe", "sped": 1}]}]})",
         "$.objects[0].components[0].sped", "unknown field"},
        {R"({"objects": [{"components": [{"type": "Probe", "kind": "huge"}]}]})",
         "$.objects[0].components[0].kind", "expected one of small, big (or 0 to 1)"},
        {R"({"objects": [{"components": [{"type": "Probe", "target": "Missing"}]}]})",
         "$.objects[0].components[0].target", "no object at path \"Missing\""},
        {R"({"objects": [{"name": "X", "children": [{"name": "Y", "components": [{"type": "Probe", "points": ["X", 3]}]}]}]})",
         "$.objects[0].children[0].components[0].points[1]", "expected an object path"},
        {R"({"objects": [{"transform": {"position": [1, 2]}}]})", "$.objects[0].transform.position",
         "expected 3 numbers"},
        // The field that names a missing file is named with it.
        {R"({"objects": [{"components": [{"type": "Probe", "settings": "missing.json"}]}]})",
         "$.objects[0].components[0].settings", "cannot read missing.json: No such file"},
        {R"({"objects": [{"components": [{"type": "Probe", "spawn": "nope.json"}]}]})",
         "$.objects[0].components[0].spawn", "cannot read nope.json: No such file"},
        {R"({"objects": [{"name": "A"}], "objects": []})", "$.objects", "duplicate key"},
        {R"({"objects": [{"name": "A", "transform": {"position": [0, 0, 0], "position": [1, 1, 1]}}]})",
         "$.objects[0].transform.position", "duplicate key"},
        {R"({"objects": [{"name": "A"}, {"components": [{"type": "Probe", "speed": 1, "speed": 2}]}]})",
         "$.objects[1].components[0].speed", "duplicate key"},
        {R"({"objects": [{"children": [{"name": "B"}, {"name": "C", "name": "D"}]}]})",
         "$.objects[0].children[1].name", "duplicate key"},
        {R"({"objects": [}]})", "", "malformed JSON"},
        {R"({"objects": [{"name": "A"}, {"name": "B", "name": "C"}] x})", "$.objects[1].name",
         "duplicate key"},  // the first fault in the text is the one named
        {R"({"objects": [{"name": "A"} {"name": "B", "name": "C"}]})", "", "malformed JSON"},
        {std::string(300, '[') + std::string(300, ']'), "", "nested deeper than 256 levels"},
        {R"({"objects": [{"components": [{"type": "Probe", "speed": 1e300}]}]})",
         "$.objects[0].components[0].speed", "number out of range"},
        {R"({"objects": [{"transform": {"scale": [1, 1e60, 1]}}]})", "$.objects[0].transform.scale",
         "number out of range"},
        {R"({"objects": [{"components": [{"type": "Probe", "spawn": "../outside.json"}]}]})",
         "$.objects[0].components[0].spawn", "not a path inside the data folder"},
        {R"({"objects": [{"components": [{"type": "Probe", "settings": "/etc/passwd"}]}]})",
         "$.objects[0].components[0].settings", "not a path inside the data folder"},
        // The parser itself rejects a float beyond the double range.
        {R"({"objects": [{"components": [{"type": "Probe", "speed": 1e500}]}]})", "",
         "malformed JSON"},
        // Unsigned integers beyond 64-bit signed range must not wrap into range.
        {R"({"objects": [{"layer": 4294967296}]})", "$.objects[0].layer",
         "expected a layer name or 0 to 31"},
        {R"({"objects": [{"components": [{"type": "Probe", "kind": 18446744073709551615}]}]})",
         "$.objects[0].components[0].kind", "expected one of small, big"},
    };
    // All cases reuse one file name, so a load that fails must leave nothing behind that the next
    // load of "bad" would pick up.
    for (auto& c : cases) {
        dir.Write("scenes/bad.json", c.scene);
        try {
            engine::Assets::LoadSceneFile("bad");
            ADD_FAILURE() << "no error for " << c.scene;
        } catch (const engine::DataError& e) {
            EXPECT_EQ(e.field(), c.field) << c.scene;
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
            EXPECT_FALSE(e.file().empty());
        } catch (const std::exception& e) {
            // Catching other exceptions here lets the loop go on; one that escaped would end the
            // test and hide the results of the later cases.
            ADD_FAILURE() << "not a DataError for " << c.scene << ": " << e.what();
        }
    }
}

// Loading loop.json requires its Probe's spawn, which is loop.json again while the first load is
// still unfinished. The loader has to notice this, as the recursion would otherwise have no end.
TEST_F(SceneFileTest, ATemplateThatContainsItselfIsAnError) {
    dir.Write("loop.json", R"({"components": [{"type": "Probe", "spawn": "loop.json"}]})");
    dir.Write("scenes/s.json",
              R"({"objects": [{"components": [{"type": "Probe", "spawn": "loop.json"}]}]})");
    EXPECT_THROW(engine::Assets::LoadSceneFile("s"), engine::DataError);
}

TEST_F(SceneFileTest, NumbersOutOfRangeInTemplatesAndRecordsAreDataErrors) {
    // A template given as text goes through the same checks.
    EXPECT_THROW(engine::Assets::ParseTemplate(
                     R"({"name": "T", "transform": {"position": [1e999, 0, 0]}})", "t"),
                 engine::DataError);
    // Settings records: an integer field.
    dir.Write("big.json", R"({"count": 18446744073709551615})");
    // The number in big.json is valid JSON but does not fit the 32-bit count; cut down to 32 bits
    // it would turn into -1. The fault comes to light when a scene refers to the record.
    dir.Write("scenes/rec.json",
              R"({"objects": [{"components": [{"type": "Probe", "settings": "big.json"}]}]})");
    EXPECT_THROW(engine::Assets::LoadSceneFile("rec"), engine::DataError);
}

}  // namespace
