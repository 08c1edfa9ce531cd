// Each rule on the designer data, broken one at a time in a copy of the shipped data.

#include "game/core/DataValidation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/assets/DataError.h"
#include "engine/log/Log.h"
#include "support/GameFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every test works on its own copy of the shipped data, so files can be broken without touching
// the source folder. A test changes the copy through Edit or WriteText, and Validate then loads
// the game scene from it and applies the rules. The data folder is a setting shared by the whole
// process, so SetUp and TearDown have to change it in pairs.
class DataValidationTest : public testsupport::GameTest {
  public:
    // The members are public because the case lambdas reach them through a plain `const
    // DataValidationTest&`, which would not give a derived test class access to protected ones.
    void SetUp() override {
        GameTest::SetUp();
        // The copy must exist before Assets is pointed at it. The cache is cleared last, so that
        // nothing loaded from the source folder is reused in place of the copy.
        fs::copy(BRAKVALE_SOURCE_DATA_DIR, copy.path() + "/data", fs::copy_options::recursive);
        engine::Assets::SetDataDir(copy.path() + "/data");
        engine::Assets::ClearCache();
    }
    void TearDown() override {
        // Without this, later tests would get this test's cached data and look for files in its
        // temporary folder.
        engine::Assets::ClearCache();
        engine::Assets::SetDataDir(BRAKVALE_SOURCE_DATA_DIR);
        GameTest::TearDown();
    }
    // Errors and warnings carry this full path, so the expected file names are built with it too.
    std::string Path(const std::string& rel) const { return copy.path() + "/data/" + rel; }
    json Read(const std::string& rel) const { return json::parse(std::ifstream(Path(rel))); }
    void Write(const std::string& rel, const json& j) const {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(Path(rel)) << j.dump(2);
    }
    // Raw text is needed for breaks that a json value cannot hold, such as a key that occurs twice
    // in one object.
    std::string ReadText(const std::string& rel) const {
        std::stringstream ss;
        ss << std::ifstream(Path(rel)).rdbuf();
        return ss.str();
    }
    void WriteText(const std::string& rel, const std::string& text) const {
        std::ofstream(Path(rel)) << text;
    }
    // The whole file is written anew from the parsed value. Object keys may come back in another
    // order, but arrays keep theirs, and the expected paths such as `$.components[0]` depend on
    // that.
    void Edit(const std::string& rel, const std::function<void(json&)>& f) const {
        json j = Read(rel);
        f(j);
        Write(rel, j);
    }
    // The first component of `type` on a template's root.
    static json& RootComponent(json& tmpl, const std::string& type) {
        // The reference points into the caller's json, so changes made through it end up in the
        // file that Edit writes. A missing type throws, so a case cannot quietly end up breaking
        // nothing.
        for (auto& c : tmpl["components"])
            if (c["type"] == type) return c;
        throw std::runtime_error("no " + type);
    }
    static json& SceneObject(json& scene, const std::string& name) {
        // Looks at the scene's top-level objects only and, like RootComponent, returns a reference
        // to edit in place or throws.
        for (auto& o : scene["objects"])
            if (o["name"] == name) return o;
        throw std::runtime_error("no " + name);
    }
    void Validate() const {
        // Either step may throw the DataError: loading the scene or applying the rules. The cases
        // do not tell the two apart.
        auto roots = engine::Assets::LoadSceneFile("game");
        Brakvale::ValidateGameData(roots, Path("scenes/game.json"));
    }
    testsupport::TempDir copy;
};

TEST_F(DataValidationTest, TheShippedDataIsValid) {
    // The baseline for the cases below: as the untouched copy passes, an error there comes from
    // the one edit that was made.
    EXPECT_NO_THROW(Validate());
}

TEST_F(DataValidationTest, EachBrokenRuleStopsWithFileFieldAndReason) {
    // `breakIt` edits the fresh copy; the other three strings say what the DataError must carry.
    // File and field have to match exactly, while `reason` need only occur somewhere in the
    // message.
    struct Case {
        const char* what;
        std::function<void(const DataValidationTest&)> breakIt;
        std::string file;  // relative to the data folder
        std::string field;
        std::string reason;
    };
    const Case cases[] = {
        {"two levels",
         [](auto& t) { t.Edit("levels.json", [](json& j) { j["levelModels"].erase(2); }); },
         "levels.json", "$.levelModels", "at least three level descriptions"},
        {"prefabId past the templates",
         [](auto& t) {
             t.Edit("levels.json", [](json& j) { j["levelModels"][1]["prefabId"] = 5; });
         },
         "levels.json", "$.levelModels[1].prefabId", "no level template 5"},
        {"negative enemy count",
         [](auto& t) {
             // One below the lowest allowed value: a count of 0 is still valid.
             t.Edit("levels.json",
                    [](json& j) { j["levelModels"][0]["steps"][0]["enemiesCount"] = -1; });
         },
         "levels.json", "$.levelModels[0].steps[0].enemiesCount", "0 or more"},
        {"unknown step type",
         [](auto& t) {
             t.Edit("levels.json",
                    [](json& j) { j["levelModels"][0]["steps"][0]["stepType"] = "soon"; });
         },
         "levels.json", "$.levelModels[0].steps[0].stepType", "expected one of time, afterKill"},
        {"seven townsperson bodies",
         [](auto& t) {
             // Erasing index 7 leaves seven bodies only while the shipped list has exactly eight.
             // If a ninth is added, this case has to remove more.
             t.Edit("prefabs.json", [](json& j) { j["neutralModelPrefabs"].erase(7); });
         },
         "prefabs.json", "$.neutralModelPrefabs", "at least eight townsperson bodies"},
        {"three enemy bodies",
         [](auto& t) { t.Edit("prefabs.json", [](json& j) { j["enemyModelPrefabs"].erase(3); }); },
         "prefabs.json", "$.enemyModelPrefabs", "four enemy bodies"},
        {"no hero template",
         [](auto& t) { t.Edit("prefabs.json", [](json& j) { j.erase("heroPrefab"); }); },
         "prefabs.json", "$.heroPrefab", "missing template"},
        {"hero template of the wrong kind",
         [](auto& t) {
             // This file exists and loads, so the check gets past a missing template and reaches
             // the one on the root's component.
             t.Edit("prefabs.json", [](json& j) { j["heroPrefab"] = "prefabs/bullet.json"; });
         },
         "prefabs.json", "$.heroPrefab", "template root has no HeroView component"},
        {"seven stands in a standing level",
         [](auto& t) {
             t.Edit("levels.json", [](json& j) {
                 // The rule on stands applies only to standing levels, so each level is switched
                 // to standing first. The error is still reported against the town template, where
                 // the stands are listed.
                 for (auto& m : j["levelModels"]) m["stayingNeutrals"] = true;
             });
             t.Edit("prefabs/level_town.json", [](json& j) {
                 // Trims from the end down to seven, one below the limit, however many stands are
                 // shipped.
                 auto& d = RootComponent(j, "LevelView")["destinations"];
                 while (d.size() > 7) d.erase(d.size() - 1);
             });
         },
         "prefabs/level_town.json", "$.components[0].destinations", "at least eight stands"},
        {"a house with fewer windows than fires",
         [](auto& t) {
             // Takes one window from the first house, which breaks the rule only while that house
             // has exactly as many windows as fires. The group is found by name, but the expected
             // path says `children[7]`, so moving Buildings within the template means changing
             // that path.
             t.Edit("prefabs/level_town.json", [](json& j) {
                 for (auto& group : j["children"])
                     if (group["name"] == "Buildings") {
                         auto& house = RootComponent(group["children"][0], "Building");
                         house["windows"].erase(house["windows"].size() - 1);
                     }
             });
         },
         "prefabs/level_town.json", "$.children[7].children[0].components[0].windows",
         "a window for each of its fireEffects"},
        {"no townsperson spawn point",
         [](auto& t) {
             // The list is emptied, not removed, so this tests the rule on the number of points
             // and not the one on a missing field.
             t.Edit("prefabs/level_town.json",
                    [](json& j) { RootComponent(j, "LevelView")["spawnPoints"] = json::array(); });
         },
         "prefabs/level_town.json", "$.components[0].spawnPoints", "spawn point"},
        {"no enemy spawn point",
         [](auto& t) {
             t.Edit("prefabs/level_town.json", [](json& j) {
                 RootComponent(j, "LevelView")["enemiesSpawnPoints"] = json::array();
             });
         },
         "prefabs/level_town.json", "$.components[0].enemiesSpawnPoints", "enemy spawn point"},
        {"fire camera without noise",
         [](auto& t) {
             t.Edit("prefabs/hero.json", [](json& j) {
                 // Strips the noise from the whole hero tree, so it does not matter which child
                 // carries it. The lambda calls itself, which is why it is held in a std::function
                 // captured by reference. The error names the root's `fireCam` field, not the
                 // object that lost the component.
                 std::function<void(json&)> strip = [&](json& o) {
                     if (o.contains("components")) {
                         auto& cs = o["components"];
                         // Goes backwards so that erasing an entry shifts only those already
                         // visited. With three components, i takes the values 2, 1 and 0, and the
                         // loop ends without using a wrapped index.
                         for (std::size_t i = cs.size(); i-- > 0;)
                             if (cs[i]["type"] == "CameraNoise") cs.erase(i);
                     }
                     if (o.contains("children"))
                         for (auto& c : o["children"]) strip(c);
                 };
                 strip(j);
             });
         },
         "prefabs/hero.json", "$.components[0].fireCam", "needs a CameraNoise"},
        {"no fear marker",
         [](auto& t) {
             t.Edit("prefabs/neutral.json",
                    [](json& j) { RootComponent(j, "NeutralView")["fearEmojis"] = json::array(); });
         },
         "prefabs/neutral.json", "$.components[0].fearEmojis", "at least one fear marker"},
        {"boss level with one outline effect",
         [](auto& t) {
             t.Edit("scenes/game.json", [](json& j) {
                 auto& comps = SceneObject(j, "Main Camera")["components"];
                 // Removes just the last outline effect and then stops, so of two shipped effects
                 // one remains, which is too few for a boss level.
                 for (std::size_t i = comps.size(); i-- > 0;)
                     if (comps[i]["type"] == "OutlineEffect") {
                         comps.erase(i);
                         break;
                     }
             });
         },
         "scenes/game.json", "$.objects[2].components", "at least two OutlineEffect"},
        {"pool parent missing",
         [](auto& t) {
             t.Edit("scenes/game.json", [](json& j) {
                 RootComponent(SceneObject(j, "GameManager"), "GameManager").erase("bulletsParent");
             });
         },
         "scenes/game.json", "$.objects[0].components[0].bulletsParent", "missing"},
        // Fields the game cannot do without.
        {"step without an enemy type",
         [](auto& t) {
             t.Edit("levels.json",
                    [](json& j) { j["levelModels"][0]["steps"][1].erase("enemyType"); });
         },
         "levels.json", "$.levelModels[0].steps[1].enemyType", "missing"},
        {"step without a count",
         [](auto& t) {
             t.Edit("levels.json",
                    [](json& j) { j["levelModels"][2]["steps"][0].erase("enemiesCount"); });
         },
         "levels.json", "$.levelModels[2].steps[0].enemiesCount", "missing"},
        {"level without a template",
         [](auto& t) {
             t.Edit("levels.json", [](json& j) { j["levelModels"][1].erase("prefabId"); });
         },
         "levels.json", "$.levelModels[1].prefabId", "missing"},
        {"level without steps",
         [](auto& t) {
             t.Edit("levels.json", [](json& j) { j["levelModels"][0].erase("steps"); });
         },
         "levels.json", "$.levelModels[0].steps", "missing"},
        {"no level templates",
         [](auto& t) { t.Edit("prefabs.json", [](json& j) { j.erase("levelPrefabs"); }); },
         "prefabs.json", "$.levelPrefabs", "missing"},
        // A misspelled template file is named with the field that points to it.
        {"misspelled level template",
         [](auto& t) {
             t.Edit("prefabs.json",
                    [](json& j) { j["levelPrefabs"][0] = "prefabs/level_twon.json"; });
         },
         "prefabs.json", "$.levelPrefabs[0]",
         "cannot read prefabs/level_twon.json: No such file or directory"},
        {"duplicate key",
         [](auto& t) {
             // The file is edited as text because a json object would keep only one of the two
             // keys. The search string is 13 characters long, which is the length being replaced,
             // and its first match is expected in level 0. It depends on the exact spacing in the
             // shipped file; if nothing matches, replace throws.
             std::string text = t.ReadText("levels.json");
             text.replace(text.find("\"prefabId\": 0"), 13, "\"prefabId\": 0, \"prefabId\": 1");
             t.WriteText("levels.json", text);
         },
         "levels.json", "$.levelModels[0].prefabId", "duplicate key"},
        // Layers are a fixed list, and the rules on them hold.
        {"misspelled layer",
         [](auto& t) { t.Edit("prefabs/enemy.json", [](json& j) { j["layer"] = "Enemmy"; }); },
         "prefabs/enemy.json", "$.layer", "unknown layer \"Enemmy\" (layers.json lists Default"},
        {"layer list without the default layer",
         [](auto& t) { t.Edit("layers.json", [](json& j) { j["layers"].erase(0); }); },
         "layers.json", "$.layers[0]", "must be \"Default\""},
        {"layer listed twice",
         [](auto& t) { t.Edit("layers.json", [](json& j) { j["layers"].push_back("Enemy"); }); },
         "layers.json", "$.layers[5]", "listed twice"},
        {"enemy body on the wrong layer",
         [](auto& t) { t.Edit("prefabs/enemy.json", [](json& j) { j["layer"] = "Debris"; }); },
         "prefabs/enemy.json", "$.layer", "must be on the Enemy layer, not Debris"},
        {"breakable part off the Enemy layer",
         [](auto& t) {
             // An object without a layer counts as Default, which is why the expected reason names
             // that layer.
             t.Edit("prefabs/enemy_model_normal.json",
                    [](json& j) { j["children"][0]["children"][3].erase("layer"); });
         },
         "prefabs/enemy_model_normal.json", "$.children[0].children[3].layer",
         "a collider tagged EnemyPart must be on the Enemy layer, not Default"},
        {"untagged collider on the Enemy layer",
         [](auto& t) {
             t.Edit("prefabs/enemy_model_normal.json", [](json& j) {
                 // The object gets the layer and a collider but no tag, so it is reported as
                 // Untagged.
                 j["children"][0]["layer"] = "Enemy";
                 j["children"][0]["components"] = json::parse(R"([{"type": "SphereCollider"}])");
             });
         },
         "prefabs/enemy_model_normal.json", "$.children[0].tag",
         "must be tagged Enemy, EnemyPart, Dynamite or GasBallon (found Untagged)"},
        {"shootable tag without its component",
         [](auto& t) {
             t.Edit("prefabs/enemy_model_normal.json", [](json& j) {
                 // As in the case before, but now with an accepted tag. The check therefore goes
                 // on to the components, where a lone SphereCollider lacks the GasBallon that the
                 // tag calls for.
                 j["children"][0]["layer"] = "Enemy";
                 j["children"][0]["tag"] = "GasBallon";
                 j["children"][0]["components"] = json::parse(R"([{"type": "SphereCollider"}])");
             });
         },
         "prefabs/enemy_model_normal.json", "$.children[0].components",
         "an object tagged GasBallon needs a GasBallon beside its collider"},
        {"townsperson off the Neutral layer",
         [](auto& t) { t.Edit("prefabs/neutral.json", [](json& j) { j.erase("layer"); }); },
         "prefabs/neutral.json", "$.layer", "must be on the Neutral layer"},
        {"tagged contact volume",
         [](auto& t) {
             // Here the first child is the contact volume, for which having any tag at all is the
             // error.
             t.Edit("prefabs/enemy.json", [](json& j) { j["children"][0]["tag"] = "Contact"; });
         },
         "prefabs/enemy.json", "$.children[0].tag", "contact volume must stay untagged"},
        {"fear volume on a layer",
         [](auto& t) {
             // Debris is a valid layer name, so it is the rule for fear volumes that fails and not
             // the check against the layer list.
             t.Edit("prefabs/neutral.json", [](json& j) { j["children"][0]["layer"] = "Debris"; });
         },
         "prefabs/neutral.json", "$.children[0].layer", "must be on the Default layer"},
        {"ragdoll body off Debris",
         [](auto& t) {
             // Removing the layer puts the ragdoll body on Default, the opposite mistake to the
             // enemy body placed on Debris above.
             t.Edit("prefabs/enemy_model_normal.json",
                    [](json& j) { j["children"][1]["children"][0].erase("layer"); });
         },
         "prefabs/enemy_model_normal.json", "$.children[1].children[0].layer",
         "a ragdoll body must be on the Debris layer"},
        {"bullet off its layer",
         [](auto& t) { t.Edit("prefabs/bullet.json", [](json& j) { j.erase("layer"); }); },
         "prefabs/bullet.json", "$.layer", "a bullet must be on the Bullet layer"},
        // Impossible numbers.
        {"negative agent speed",
         [](auto& t) {
             // The agent is found by its type, but the expected path says `components[1]`, so
             // reordering the components in enemy.json means changing the path as well.
             t.Edit("prefabs/enemy.json",
                    [](json& j) { RootComponent(j, "NavMeshAgent")["speed"] = -1; });
         },
         "prefabs/enemy.json", "$.components[1].speed", "must be 0 or more"},
        {"negative collider radius",
         [](auto& t) {
             t.Edit("prefabs/neutral.json",
                    [](json& j) { j["children"][0]["components"][0]["radius"] = -2; });
         },
         "prefabs/neutral.json", "$.children[0].components[0].radius", "must be 0 or more"},
        {"malformed JSON",
         [](auto& t) { std::ofstream(t.Path("levels.json")) << "{\"levelModels\": [}"; },
         "levels.json", "", "malformed JSON"},
    };
    // All cases run in one test, each on restored files, so their order does not matter and one
    // wrong case does not keep the others from being checked.
    for (const Case& c : cases) {
        // Start each case from an intact copy.
        fs::remove_all(copy.path() + "/data");
        fs::copy(BRAKVALE_SOURCE_DATA_DIR, copy.path() + "/data", fs::copy_options::recursive);
        // Files cached by the previous case's Validate could otherwise hide this case's edit.
        engine::Assets::ClearCache();
        // Stays outside the try block: if the edit itself fails, say because a component is no
        // longer there, the test stops with that error and the case is not judged.
        c.breakIt(*this);
        try {
            Validate();
            // Reached only when Validate returns normally, which for a broken copy is a failure.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const engine::DataError& e) {
            EXPECT_EQ(e.file(), Path(c.file)) << c.what;
            // The field is an empty string for malformed JSON, where there is no parsed value to
            // point into.
            EXPECT_EQ(e.field(), c.field) << c.what << ": " << e.what();
            // Matching a part is enough, so a message may go on with details, as the unknown layer
            // one does when it lists the known layers.
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// Possible but surely a slip: play goes on, and a warning names the value and the limit.
TEST_F(DataValidationTest, AbsurdValuesAreWarnedWithValueAndLimit) {
    Edit("levels.json", [](json& j) {
        // A count of -1 is an error, but a count that is merely huge passes with a warning. This
        // one is a thousand times the limit of 1000.
        j["levelModels"][0]["steps"][0]["enemiesCount"] = 1000000;
        // The limit is 3600 s, and the warning prints the delay with six decimals, so 1e7 is
        // expected as 10000000.000000.
        j["levelModels"][1]["steps"][2]["delay"] = 1e7;
    });
    // Has to exist before Validate runs, since the warnings are written during that call.
    engine::LogCapture log;
    ASSERT_NO_THROW(Validate());
    std::string file = Path("levels.json");
    // The whole text is compared, so it must name the file, the path to the field, the value found
    // and the limit.
    EXPECT_TRUE(log.Contains("data: " + file +
                             ": $.levelModels[0].steps[0].enemiesCount: 1000000 is more than 1000 "
                             "enemies in one step; check that it is meant"))
        << testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("data: " + file +
                             ": $.levelModels[1].steps[2].delay: 10000000.000000 s is more than "
                             "3600 s; check that it is meant"))
        << testing::PrintToString(log.Lines());
}

}  // namespace
