/*
 * Turns strict JSON from the data folder into object trees and records, with errors that name the
 * file and the field. A tree takes two passes: BuildObject creates the objects and reads their
 * components' values, templates and assets, then ResolveRefs runs the same Reflect functions again
 * to look up paths to objects and components, which may lie later in the file. JsonReader serves
 * both passes, and records in a single one. One shared state holds the data folder and the caches
 * of templates and records, while scenes are built afresh on each load. That state has no lock, so
 * loads must not run on two threads at once.
 */
#include "engine/assets/Assets.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/DataError.h"
#include "engine/assets/detail/StrictJson.h"
#include "engine/io/FileRead.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One instance serves the whole process. Both caches are keyed by the normalized relative path, so
// two spellings of one path share an entry.
struct AssetState {
    std::string dataDir = "data";
    std::map<std::string, std::shared_ptr<GameObject>> templates;
    std::set<std::string> loading;  // guards against templates that contain themselves
    // The type is part of the key: one file read as two record types gives two separate records.
    std::map<std::pair<std::string, std::type_index>, std::shared_ptr<void>> records;
    bool layersRead = false;  // layers.json of this data folder
};

// The static inside the function is made on first use, so a call during another file's static
// initialization still finds it constructed.
AssetState& State() {
    static AssetState s;
    return s;
}

std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

// Data files name other data files; such a path never leads out of the data folder.
bool StaysInDataDir(const std::string& rel) {
    fs::path p(rel);
    if (rel.empty() || p.is_absolute()) return false;
    // Normalizing comes before the look at the first part: "a/../../b" starts with "a" but becomes
    // "../b" and is refused, while "a/../b" becomes "b" and passes. Only the text is judged; the
    // disk is not touched.
    fs::path n = p.lexically_normal();
    return !n.empty() && *n.begin() != "..";
}

void RequireDataPath(const std::string& rel, const std::string& file, const std::string& field) {
    if (!StaysInDataDir(rel))
        throw DataError(file, field, Quote(rel) + " is not a path inside the data folder");
}

// A file that could not be read at all; the loader turns it into an error at the field that
// names the file.
class UnreadableFile : public DataError {
  public:
    // The reason is also kept by itself, because the message given to the base class already has a
    // prefix, and the catcher words its own message around why().
    UnreadableFile(const std::string& file, const std::string& why)
        : DataError(file, "", "cannot read file: " + why), why_(why) {}
    const std::string& why() const { return why_; }

  private:
    std::string why_;
};

// A file that can't be read throws UnreadableFile, which JsonReader catches and reports at the
// field naming the file. Errors about the content are not caught there, so they keep the file and
// place where they arose.
json ReadJsonFile(const std::string& rel) {
    std::string full = Assets::FullPath(rel);
    std::string text, why;
    if (!ReadRegularFile(full, kDataFileLimit, text, why)) throw UnreadableFile(full, why);
    return detail::ParseStrictJson(text, full);
}

// An integer within [lo, hi]; unsigned values too big for int64 must not wrap into range.
bool IntegerIn(const json& j, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    // The JSON library stores a parsed non-negative integer as unsigned and a negative one as
    // signed, hence the two branches. hi must not be negative, since the cast below would turn it
    // into a huge limit. A number written as 3.0 is a float and fails both branches.
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) return false;
        out = static_cast<std::int64_t>(u);
        return out >= lo;
    }
    if (!j.is_number_integer()) return false;
    out = j.get<std::int64_t>();
    return out >= lo && out <= hi;
}

// A data folder may fix the list of layers in layers.json: {"layers": ["Default", ...]}, so that
// a misspelled layer is an error instead of a new layer.
void ReadLayers() {
    auto& s = State();
    if (s.layersRead) return;
    s.layersRead = true;
    std::string full = Assets::FullPath("layers.json");
    // Only a name that does not exist at all means "no fixed list". lstat does not follow links,
    // so a link to a missing target counts as present and goes on to the read, as does any other
    // lstat error.
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0 && errno == ENOENT) return;
    json doc = ReadJsonFile("layers.json");
    if (!doc.is_object()) throw DataError(full, "$", "expected an object");
    for (auto& [k, v] : doc.items())
        if (k != "layers") throw DataError(full, "$." + k, "unknown field");
    auto it = doc.find("layers");
    if (it == doc.end()) throw DataError(full, "$.layers", "missing");
    if (!it->is_array() || it->empty() || it->size() > static_cast<std::size_t>(Layers::kMax))
        throw DataError(full, "$.layers",
                        "expected a list of 1 to " + std::to_string(Layers::kMax) + " layer names");
    // The names are gathered and checked in full before Layers::Fix gets them, so a faulty list
    // leaves Layers as it was.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json& n = (*it)[i];
        std::string at = "$.layers[" + std::to_string(i) + "]";
        if (!n.is_string() || n.get<std::string>().empty())
            throw DataError(full, at, "expected a layer name");
        if (std::find(names.begin(), names.end(), n.get<std::string>()) != names.end())
            throw DataError(full, at, "layer " + Quote(n.get<std::string>()) + " is listed twice");
        names.push_back(n.get<std::string>());
    }
    if (names[0] != "Default") throw DataError(full, "$.layers[0]", "layer 0 must be \"Default\"");
    Layers::Fix(names);
}

// Accepts a layer by name or by number. ReadLayers goes first, so that the folder's own list is in
// force before any name is looked up; layers.json is therefore read only once some object has a
// "layer" field.
int ReadLayer(const json& j, const std::string& file, const std::string& path) {
    ReadLayers();
    std::vector<std::string> names = Layers::Names();
    // With a fixed list of three names the numbers 0 to 2 are valid; without a fixed list, any
    // number below Layers::kMax is.
    int count = Layers::IsFixed() ? static_cast<int>(names.size()) : Layers::kMax;
    if (j.is_string()) {
        int l = Layers::NameToLayer(j.get<std::string>());
        if (l >= 0) return l;
        // Without a fixed list an unknown name is given a new layer, so a negative result here
        // means there was no room for one.
        if (!Layers::IsFixed()) throw DataError(file, path, "too many layers");
        std::string list;
        for (auto& n : names) {
            if (!list.empty()) list += ", ";
            list += n;
        }
        throw DataError(
            file, path,
            "unknown layer " + Quote(j.get<std::string>()) + " (layers.json lists " + list + ")");
    }
    if (std::int64_t l = 0; IntegerIn(j, 0, count - 1, l)) return static_cast<int>(l);
    throw DataError(file, path, "expected a layer name or 0 to " + std::to_string(count - 1));
}

// Values reads everything but object and component references, which it only checks for their JSON
// type. Refs resolves those once the tree stands, and skips templates and assets. All does both at
// once, for records.
enum class Pass { Values, Refs, All };

// Resolves a reference path against the tree being loaded.
struct TreeContext {
    // A caller sets one of the two. Both are borrowed, so the tree must stay alive while
    // references are resolved.
    const std::vector<std::shared_ptr<GameObject>>* roots = nullptr;  // scene: all roots
    GameObject* root = nullptr;                                       // template: the root

    GameObject* Resolve(GameObject* holder, const std::string& path) const {
        // Only these four forms are relative to the holder. A name that merely begins with a dot,
        // such as ".lamp", is looked up from the root or roots like any other.
        if (path == "." || path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0 || path == "..") {
            Transform* t = holder->transform().Find(path);
            return t ? &t->gameObject() : nullptr;
        }
        if (root) return root->Find(path);
        return roots ? FindInRoots(*roots, path) : nullptr;
    }
};

// Reads fields from one JSON object (a component or a record) and its nested records.
class JsonReader final : public Fields {
  public:
    // `component`: obj is a component's object, whose "type" key names the component and is
    // never one of its fields.
    JsonReader(const json& obj, std::string file, std::string path, Pass pass,
               const TreeContext* tree, GameObject* holder, bool component = false)
        : file_(std::move(file)), pass_(pass), tree_(tree), holder_(holder), component_(component) {
        // The bottom frame is the object itself, and nested records and list elements are pushed
        // above it. Frames point into the parsed document, which must outlive the reader.
        stack_.push_back({&obj, std::move(path), {}});
    }

    // Fails on keys no field claimed.
    void CheckUnknown(std::initializer_list<const char*> allowed = {}) {
        // Only the innermost open object is checked; each nested one is checked when it is closed.
        Frame& f = stack_.back();
        for (auto it = f.obj->begin(); it != f.obj->end(); ++it) {
            const std::string& k = it.key();
            // Compares addresses, not text: Take stores the address of the key inside this same
            // object, so an equal address means that key was read.
            if (std::find(f.seen.begin(), f.seen.end(), &k) != f.seen.end()) continue;
            bool ok = false;
            for (auto* a : allowed) ok = ok || k == a;
            if (!ok) throw DataError(file_, f.path + "." + k, "unknown field");
        }
    }

    bool IsReading() const override { return true; }

    // Looks at the innermost open object, so names required after BeginRecord are keys of that
    // record.
    void Require(std::initializer_list<const char*> names) override {
        if (component_ && pass_ == Pass::Refs) return;  // already checked with the values
        for (const char* name : names)
            if (!stack_.back().obj->contains(name)) Fail(name, "missing");
    }

    // In this and the other field readers an absent key leaves the value untouched, so the default
    // set by the component or record stands. They do not look at the pass: a component's plain
    // fields are read again, with the same result, in the Refs pass.
    void Field(const char* name, bool& v) override {
        if (auto* j = Take(name)) {
            if (!j->is_boolean()) Fail(name, "expected true or false");
            v = j->get<bool>();
        }
    }
    void Field(const char* name, std::int32_t& v) override {
        if (auto* j = Take(name)) {
            // Two tests for two messages: 3.5 is not an integer, while 3000000000 is one but does
            // not fit 32 bits.
            if (!j->is_number_integer()) Fail(name, "expected an integer");
            std::int64_t x = 0;
            if (!IntegerIn(*j, INT32_MIN, INT32_MAX, x)) Fail(name, "integer out of range");
            v = static_cast<std::int32_t>(x);
        }
    }
    void Field(const char* name, float& v) override {
        if (auto* j = Take(name)) {
            if (!j->is_number()) Fail(name, "expected a number");
            v = j->get<float>();
            // Tested after the narrowing, because 1e39 is finite as a double and infinite as a
            // float.
            if (!std::isfinite(v)) Fail(name, "number out of range");
        }
    }
    void Field(const char* name, std::string& v) override {
        if (auto* j = Take(name)) {
            if (!j->is_string()) Fail(name, "expected a string");
            v = j->get<std::string>();
        }
    }
    void Field(const char* name, Vec3& v) override {
        if (auto* j = Take(name)) {
            auto f = Floats(*j, name, 3, 3);
            v = {f[0], f[1], f[2]};
        }
    }
    void Field(const char* name, Color& v) override {
        if (auto* j = Take(name)) {
            auto f = Floats(*j, name, 3, 4);
            // The fourth number is optional: [1, 0, 0] reads as 1, 0, 0, 1.
            v = {f[0], f[1], f[2], f.size() > 3 ? f[3] : 1.0f};
        }
    }
    void Field(const char* name, std::vector<float>& v) override {
        if (auto* j = Take(name)) v = Floats(*j, name, 0, SIZE_MAX);
    }
    void Field(const char* name, std::vector<std::string>& v) override {
        if (auto* j = Take(name)) {
            if (!j->is_array()) Fail(name, "expected a list of strings");
            // The file's list replaces the default one. Without this the second pass over a
            // component would also append every string again.
            v.clear();
            for (auto& e : *j) {
                if (!e.is_string()) Fail(name, "expected a list of strings");
                v.push_back(e.get<std::string>());
            }
        }
    }
    // The value is the position in `names`, and the file may give either form: with names "Low"
    // and "High", both "High" and 1 store 1. The list for the error message grows along the way
    // and is complete only if no name matched.
    void EnumField(const char* name, std::int32_t& v,
                   std::initializer_list<const char*> names) override {
        if (auto* j = Take(name)) {
            std::string list;
            int i = 0;
            for (auto* n : names) {
                if (j->is_string() && j->get<std::string>() == n) {
                    v = i;
                    return;
                }
                list += (i ? ", " : "") + std::string(n);
                ++i;
            }
            if (std::int64_t x = 0;
                IntegerIn(*j, 0, static_cast<std::int64_t>(names.size()) - 1, x)) {
                v = static_cast<std::int32_t>(x);
                return;
            }
            Fail(name,
                 "expected one of " + list + " (or 0 to " + std::to_string(names.size() - 1) + ")");
        }
    }

    void ObjectRef(const char* name, Handle<GameObject>& v) override {
        if (auto* j = Take(name)) {
            if (j->is_null()) return;
            if (!j->is_string()) Fail(name, "expected an object path");
            // The JSON type is checked in both passes, but the path is not followed yet, since the
            // target may not have been built.
            if (pass_ == Pass::Values) return;
            v = ResolveObject(name, j->get<std::string>())->MakeHandle();
        }
    }
    void ObjectRefList(const char* name, std::vector<Handle<GameObject>>& v) override {
        if (auto* j = Take(name)) {
            if (!j->is_array()) Fail(name, "expected a list of object paths");
            if (pass_ == Pass::Values) return;
            v.clear();
            std::size_t i = 0;
            for (auto& e : *j) {
                // The index becomes part of the field name, so an error points at one entry, such
                // as targets[2].
                std::string n = std::string(name) + "[" + std::to_string(i++) + "]";
                if (!e.is_string()) Fail(n.c_str(), "expected an object path");
                v.push_back(ResolveObject(n.c_str(), e.get<std::string>())->MakeHandle());
            }
        }
    }
    void ComponentRef(const char* name, ComponentSlot& slot) override {
        if (auto* j = Take(name)) {
            if (j->is_null()) return;
            if (!j->is_string()) Fail(name, "expected an object path");
            if (pass_ == Pass::Values) return;
            ResolveInto(name, j->get<std::string>(), slot);
        }
    }
    void ComponentRefList(const char* name, std::size_t,
                          const std::function<ComponentSlot&(std::size_t)>& at,
                          const std::function<void(std::size_t)>& resize) override {
        if (auto* j = Take(name)) {
            if (!j->is_array()) Fail(name, "expected a list of object paths");
            if (pass_ == Pass::Values) return;
            // Sizing comes first, so that at(i) has a slot to return for every entry. The same
            // order holds in TemplateRefList.
            resize(j->size());
            for (std::size_t i = 0; i < j->size(); ++i) {
                std::string n = std::string(name) + "[" + std::to_string(i) + "]";
                if (!(*j)[i].is_string()) Fail(n.c_str(), "expected an object path");
                ResolveInto(n.c_str(), (*j)[i].get<std::string>(), at(i));
            }
        }
    }
    void TemplateRef(const char* name, TemplateSlot& slot) override {
        if (auto* j = Take(name)) {
            if (j->is_null()) return;
            if (!j->is_string()) Fail(name, "expected a template path");
            // The values pass has already loaded it. A template is a tree of its own, so it needs
            // nothing from the tree being built here.
            if (pass_ == Pass::Refs) return;
            LoadTemplateInto(name, j->get<std::string>(), slot);
        }
    }
    void TemplateRefList(const char* name, std::size_t,
                         const std::function<TemplateSlot&(std::size_t)>& at,
                         const std::function<void(std::size_t)>& resize) override {
        if (auto* j = Take(name)) {
            if (!j->is_array()) Fail(name, "expected a list of template paths");
            if (pass_ == Pass::Refs) return;
            resize(j->size());
            for (std::size_t i = 0; i < j->size(); ++i) {
                std::string n = std::string(name) + "[" + std::to_string(i) + "]";
                if (!(*j)[i].is_string()) Fail(n.c_str(), "expected a template path");
                LoadTemplateInto(n.c_str(), (*j)[i].get<std::string>(), at(i));
            }
        }
    }
    void AssetRefField(const char* name, AssetSlot& slot) override {
        if (auto* j = Take(name)) {
            if (j->is_null()) return;
            if (!j->is_string()) Fail(name, "expected an asset path");
            if (pass_ == Pass::Refs) return;
            // Checked here as well as in the loaders, so that the error names this field and not
            // just the path.
            if (!StaysInDataDir(j->get<std::string>()))
                Fail(name, Quote(j->get<std::string>()) + " is not a path inside the data folder");
            std::string why;
            bool loaded = false;
            // Loading can fail in two ways: false with a reason in `why`, or an UnreadableFile
            // from a nested read. Both end as an error at this field; other exceptions pass
            // through unchanged.
            try {
                loaded = slot.Load(j->get<std::string>(), why);
            } catch (const UnreadableFile& e) {
                Fail(name, "cannot read " + j->get<std::string>() + ": " + e.why());
            }
            if (!loaded) Fail(name, why);
        }
    }

    // False means the key is absent and nothing was pushed, so EndRecord may follow only a true
    // result; otherwise it would pop the enclosing object.
    bool BeginRecord(const char* name) override {
        const json* j = Take(name);
        if (!j) return false;
        if (!j->is_object()) Fail(name, "expected an object");
        stack_.push_back({j, stack_.back().path + "." + name, {}});
        return true;
    }
    void EndRecord() override {
        // Must come before the pop, as the frame holds the list of keys that were read.
        CheckUnknown();
        stack_.pop_back();
    }
    std::size_t BeginList(const char* name, std::size_t) override {
        const json* j = Take(name);
        // An absent list is not an empty one: kSkip says there is nothing to read, while []
        // returns 0 elements. No list frame is pushed for kSkip.
        if (!j) return kSkip;
        if (!j->is_array()) Fail(name, "expected a list");
        lists_.push_back({j, stack_.back().path + "." + name});
        return j->size();
    }
    // Each element gets a frame of its own, with a path such as $.waves[2], so the field readers
    // work inside it as they do in a record. The list frame stays beneath on its own stack, which
    // lets an element contain further lists.
    void BeginElement(std::size_t i) override {
        auto& l = lists_.back();
        const json& e = (*l.arr)[i];
        std::string p = l.path + "[" + std::to_string(i) + "]";
        if (!e.is_object()) throw DataError(file_, p, "expected an object");
        stack_.push_back({&e, p, {}});
    }
    void EndElement() override {
        CheckUnknown();
        stack_.pop_back();
    }
    void EndList() override { lists_.pop_back(); }

  private:
    struct Frame {
        const json* obj;
        std::string path;
        std::vector<const std::string*> seen;  // the object's keys some field has read
    };
    struct ListFrame {
        const json* arr;
        std::string path;
    };

    // All field readers get their JSON through here. Marking the key as seen is what keeps
    // CheckUnknown from rejecting it, so a reader that went round this call would make its own
    // field an unknown one.
    const json* Take(const char* name) {
        // Holds for the component's outermost object only; a nested record may have a field called
        // "type".
        if (component_ && stack_.size() == 1 && std::string_view(name) == "type") return nullptr;
        Frame& f = stack_.back();
        auto it = f.obj->find(name);
        if (it == f.obj->end()) return nullptr;
        f.seen.push_back(&it.key());
        return &*it;
    }
    [[noreturn]] void Fail(const char* name, const std::string& why) const {
        throw DataError(file_, stack_.back().path + "." + name, why);
    }
    std::vector<float> Floats(const json& j, const char* name, std::size_t min, std::size_t max) {
        // Equal limits ask for an exact count, as for a Vec3; a colour passes 3 and 4, and a free
        // list 0 and SIZE_MAX, so it may be empty.
        if (!j.is_array() || j.size() < min || j.size() > max)
            Fail(name, min == max ? "expected " + std::to_string(min) + " numbers"
                                  : "expected a list of numbers");
        std::vector<float> out;
        for (auto& e : j) {
            if (!e.is_number()) Fail(name, "expected numbers");
            out.push_back(e.get<float>());
            if (!std::isfinite(out.back())) Fail(name, "number out of range");
        }
        return out;
    }
    GameObject* ResolveObject(const char* name, const std::string& path) {
        // Records are read without a tree, so a path in one ends here. The values pass has no tree
        // either, but its callers return before they resolve anything.
        if (!tree_) Fail(name, "object references are only allowed inside an object tree");
        GameObject* g = tree_->Resolve(holder_, path);
        if (!g) Fail(name, "no object at path " + Quote(path));
        return g;
    }
    void ResolveInto(const char* name, const std::string& path, ComponentSlot& slot) {
        GameObject* g = ResolveObject(name, path);
        // The first component the slot accepts wins, so with two that fit, their order on the
        // object decides.
        for (auto& c : g->Components()) {
            if (slot.Accepts(*c)) {
                slot.Set(c);
                return;
            }
        }
        Fail(name, "object " + Quote(path) + " has no " + slot.TypeName() + " component");
    }
    void LoadTemplateInto(const char* name, const std::string& path, TemplateSlot& slot) {
        if (!StaysInDataDir(path))
            Fail(name, Quote(path) + " is not a path inside the data folder");
        std::string why;
        bool loaded = false;
        // Only UnreadableFile is caught. If the template was read but holds an error, or contains
        // itself, the exception goes on with the template's own file and field.
        try {
            loaded = slot.Load(path, why);
        } catch (const UnreadableFile& e) {
            Fail(name, "cannot read " + path + ": " + e.why());
        }
        if (!loaded) Fail(name, Quote(path) + ": " + why);
    }

    std::string file_;
    Pass pass_;
    const TreeContext* tree_;
    GameObject* holder_;
    bool component_;
    std::vector<Frame> stack_;
    std::vector<ListFrame> lists_;
};

// What ResolveRefs needs to visit a component again. `data` points into the parsed document and
// `holder` into the new tree, so both must be kept until the references are resolved.
struct PendingRefs {
    std::shared_ptr<Component> component;
    const json* data;
    std::string path;
    GameObject* holder;
};

// The fallback stands for a missing key only; a wrong type, count or size is an error. Infinity is
// looked for after the conversion to float, as in the float field.
Vec3 ReadVec3(const json& t, const char* key, Vec3 fallback, const std::string& file,
              const std::string& path) {
    auto it = t.find(key);
    if (it == t.end()) return fallback;
    if (!it->is_array() || it->size() != 3)
        throw DataError(file, path + "." + key, "expected 3 numbers");
    for (auto& e : *it)
        if (!e.is_number()) throw DataError(file, path + "." + key, "expected 3 numbers");
    Vec3 v{(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw DataError(file, path + "." + key, "number out of range");
    return v;
}

// Builds one object and, by recursion, its children. References are not resolved but added to
// `refs`, an object's own components before those of its children, because a path may lead to an
// object that is built later.
std::shared_ptr<GameObject> BuildObject(const json& j, const std::string& file,
                                        const std::string& path, std::vector<PendingRefs>& refs) {
    if (!j.is_object()) throw DataError(file, path, "expected an object");
    static const std::set<std::string> known{"name",      "tag",        "layer",   "active",
                                             "transform", "components", "children"};
    // Unknown keys are refused before anything is created.
    for (auto& [k, v] : j.items())
        if (!known.contains(k)) throw DataError(file, path + "." + k, "unknown field");

    std::string name = "GameObject";
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) throw DataError(file, path + ".name", "expected a string");
        name = it->get<std::string>();
    }
    auto go = GameObject::Create(name);
    if (auto it = j.find("tag"); it != j.end()) {
        if (!it->is_string()) throw DataError(file, path + ".tag", "expected a string");
        go->tag = it->get<std::string>();
    }
    if (auto it = j.find("layer"); it != j.end()) go->layer = ReadLayer(*it, file, path + ".layer");
    if (auto it = j.find("active"); it != j.end()) {
        if (!it->is_boolean()) throw DataError(file, path + ".active", "expected true or false");
        go->SetActive(it->get<bool>());
    }
    if (auto it = j.find("transform"); it != j.end()) {
        if (!it->is_object()) throw DataError(file, path + ".transform", "expected an object");
        std::string tp = path + ".transform";
        for (auto& [k, v] : it->items())
            if (k != "position" && k != "rotation" && k != "scale")
                throw DataError(file, tp + "." + k, "unknown field");
        Transform& t = go->transform();
        // Parts left out of a given transform become position zero, rotation zero and scale one.
        // Without a "transform" key the new object's transform is left alone.
        t.SetLocalPosition(ReadVec3(*it, "position", {}, file, tp));
        t.SetLocalEulerAngles(ReadVec3(*it, "rotation", {}, file, tp));
        t.SetLocalScale(ReadVec3(*it, "scale", Vec3::One(), file, tp));
    }
    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) throw DataError(file, path + ".components", "expected a list");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& cj = (*it)[i];
            std::string cp = path + ".components[" + std::to_string(i) + "]";
            if (!cj.is_object()) throw DataError(file, cp, "expected an object");
            auto tt = cj.find("type");
            if (tt == cj.end() || !tt->is_string())
                throw DataError(file, cp + ".type", "missing component type");
            auto comp = ComponentRegistry::Create(tt->get<std::string>());
            if (!comp)
                throw DataError(file, cp + ".type",
                                "unknown component type " + Quote(tt->get<std::string>()));
            if (auto en = cj.find("enabled"); en != cj.end()) {
                if (!en->is_boolean())
                    throw DataError(file, cp + ".enabled", "expected true or false");
                comp->SetEnabled(en->get<bool>());
            }
            // No tree is passed, as it is still incomplete; the values pass never asks for one.
            JsonReader reader(cj, file, cp, Pass::Values, nullptr, go.get(), true);
            comp->Reflect(reader);
            // These two keys are not marked as seen: Take hides "type", and "enabled" was read
            // above without the reader. The check is made in this pass alone, so ResolveRefs need
            // not repeat it.
            reader.CheckUnknown({"type", "enabled"});
            // Attached only after its values were read without error, and with its enabled state
            // already set.
            go->Attach(comp);
            refs.push_back({comp, &cj, cp, go.get()});
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) throw DataError(file, path + ".children", "expected a list");
        for (std::size_t i = 0; i < it->size(); ++i) {
            auto child =
                BuildObject((*it)[i], file, path + ".children[" + std::to_string(i) + "]", refs);
            child->transform().SetParent(&go->transform(), false);
        }
    }
    return go;
}

// Runs each component's Reflect a second time on the same JSON. It must wait until the whole tree
// is built, and a path that leads nowhere throws and ends the load.
void ResolveRefs(const std::vector<PendingRefs>& refs, const std::string& file,
                 const TreeContext& tree) {
    for (auto& r : refs) {
        JsonReader reader(*r.data, file, r.path, Pass::Refs, &tree, r.holder, true);
        r.component->Reflect(reader);
    }
}

}  // namespace

void Assets::SetDataDir(const std::string& dir) {
    State().dataDir = dir;
    // The new folder may have a layers.json of its own, so the next "layer" field looks for it.
    State().layersRead = false;
}
const std::string& Assets::DataDir() {
    return State().dataDir;
}

// Joins and tidies the text without touching the disk: with the folder "data", "a/../b.json"
// becomes "data/b.json". An absolute argument would replace the folder, so paths taken from data
// are checked before they get here.
std::string Assets::FullPath(const std::string& relative) {
    return (fs::path(State().dataDir) / relative).lexically_normal().string();
}

std::vector<std::shared_ptr<GameObject>> Assets::LoadSceneFile(const std::string& name) {
    std::string rel = "scenes/" + name + ".json";
    // Must stay alive until ResolveRefs is done, since the entries in `refs` point into it.
    json doc = ReadJsonFile(rel);
    std::string file = FullPath(rel);
    if (!doc.is_object()) throw DataError(file, "$", "expected an object");
    for (auto& [k, v] : doc.items())
        if (k != "objects") throw DataError(file, "$." + k, "unknown field");
    auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) throw DataError(file, "$.objects", "expected a list");
    std::vector<std::shared_ptr<GameObject>> roots;
    std::vector<PendingRefs> refs;
    for (std::size_t i = 0; i < it->size(); ++i)
        roots.push_back(BuildObject((*it)[i], file, "$.objects[" + std::to_string(i) + "]", refs));
    TreeContext tree;
    // All roots exist by now, so an object in the first root can refer to one in the last.
    tree.roots = &roots;
    ResolveRefs(refs, file, tree);
    return roots;
}

// Works like LoadTemplateFile but on text in memory: `label` takes the file's place in error
// messages, and the result is not cached, so each call gives a new tree.
std::shared_ptr<GameObject> Assets::ParseTemplate(const std::string& text,
                                                  const std::string& label) {
    json doc = detail::ParseStrictJson(text, label);
    std::vector<PendingRefs> refs;
    auto root = BuildObject(doc, label, "$", refs);
    TreeContext tree;
    tree.root = root.get();
    ResolveRefs(refs, label, tree);
    return root;
}

// Later loads read the files again. A template or record that someone still holds lives on through
// its shared_ptr, apart from the newly loaded one.
void Assets::ClearCache() {
    State().templates.clear();
    State().records.clear();
    State().layersRead = false;
}

std::vector<std::string> Assets::SceneNames() {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms do not throw: a missing scenes folder gives an empty list, and an error
    // on the way ends the loop with the names found so far.
    for (fs::directory_iterator it(FullPath("scenes"), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& p = it->path();
        // The stem is what LoadSceneFile takes: "town.json" is listed as "town".
        if (p.extension() == ".json") names.push_back(p.stem().string());
    }
    // The order in which a directory is walked is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

std::shared_ptr<GameObject> Assets::LoadTemplateFile(const std::string& rel) {
    RequireDataPath(rel, State().dataDir, "");
    auto& s = State();
    std::string key = fs::path(rel).lexically_normal().string();
    // Callers get the cached tree itself, not a copy, so a change made to it is seen by everyone
    // who loads this path.
    if (auto it = s.templates.find(key); it != s.templates.end()) return it->second;
    std::string file = Assets::FullPath(key);
    // If loading A leads to B and B leads back to A, A is in `loading` but not yet in `templates`,
    // so the second request ends here instead of recursing without end.
    if (s.loading.contains(key)) throw DataError(file, "$", "template contains itself");
    s.loading.insert(key);
    try {
        json doc = ReadJsonFile(key);
        std::vector<PendingRefs> refs;
        auto root = BuildObject(doc, file, "$", refs);
        TreeContext tree;
        tree.root = root.get();
        ResolveRefs(refs, file, tree);
        s.loading.erase(key);
        // Stored only once all references are resolved, so a template that failed halfway is never
        // handed out.
        s.templates[key] = root;
        return root;
    } catch (...) {
        // Without this a failed template would stay marked, and the next attempt would report that
        // it contains itself rather than the real error.
        s.loading.erase(key);
        throw;
    }
}

// Knows the record only as void: `make` creates one and `reflect` fills it, and both must belong
// to `type`, because a later call with the same path and type gets the stored pointer back without
// using either.
std::shared_ptr<void> Assets::LoadRecordFile(const std::string& rel, std::type_index type,
                                             const std::function<std::shared_ptr<void>()>& make,
                                             const std::function<void(void*, Fields&)>& reflect) {
    RequireDataPath(rel, State().dataDir, "");
    auto& s = State();
    std::string key = fs::path(rel).lexically_normal().string();
    auto mapKey = std::make_pair(key, type);
    if (auto it = s.records.find(mapKey); it != s.records.end()) return it->second;
    std::string file = Assets::FullPath(key);
    json doc = ReadJsonFile(key);
    if (!doc.is_object()) throw DataError(file, "$", "expected an object");
    auto rec = make();
    // With no tree and no holder, a record may hold plain values, templates and assets, but an
    // object path in it is an error.
    JsonReader reader(doc, file, "$", Pass::All, nullptr, nullptr);
    reflect(rec.get(), reader);
    reader.CheckUnknown();
    // Reached only if the whole file was read and had no unknown keys, so a failed load is tried
    // afresh next time.
    s.records[mapKey] = rec;
    return rec;
}

// This and the two methods below only forward to Assets, so every FileDataSource shares the same
// folder and caches.
std::vector<std::shared_ptr<GameObject>> FileDataSource::LoadScene(const std::string& name) {
    return Assets::LoadSceneFile(name);
}

std::shared_ptr<GameObject> FileDataSource::LoadTemplate(const std::string& path) {
    return Assets::LoadTemplateFile(path);
}

std::shared_ptr<void> FileDataSource::LoadRecord(
    const std::string& path, std::type_index type,
    const std::function<std::shared_ptr<void>()>& make,
    const std::function<void(void*, Fields&)>& reflect) {
    return Assets::LoadRecordFile(path, type, make, reflect);
}

}  // namespace engine
