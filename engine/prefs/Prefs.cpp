/*
 * Keeps one process-wide map of integers and mirrors it to a JSON file. Open picks the file and
 * fills the map; reads then come from the map alone, while changes update it and go through Save,
 * which rewrites the whole file. An empty path is the switch for memory-only mode: a failed Open,
 * or a damaged file that cannot be renamed, leaves it empty.
 */
#include "engine/prefs/Prefs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/io/AtomicWrite.h"
#include "engine/io/FileRead.h"
#include "engine/log/Log.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

struct PrefsState {
    std::string path;  // empty: in memory only
    std::map<std::string, std::int32_t> values;
};

PrefsState& State() {
    static PrefsState s;
    return s;
}

// Parses the store; false when the file is not an object of 32-bit integers.
bool Parse(const std::string& text, std::map<std::string, std::int32_t>& out, std::string& why) {
    // The last argument turns exceptions off: bad text comes back as a discarded value, tested
    // next.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        why = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    // One bad entry refuses the whole store: 2147483647 passes, 2147483648 and 2.0 do not. Entries
    // before it are already in `out`, so the caller passes a scratch map.
    for (auto& [k, v] : j.items()) {
        // Unsigned values past int64 would wrap when read as signed.
        if (!v.is_number_integer() ||
            (v.is_number_unsigned() &&
             v.get<std::uint64_t>() > std::numeric_limits<int32_t>::max()) ||
            v.get<std::int64_t>() < std::numeric_limits<int32_t>::min() ||
            v.get<std::int64_t>() > std::numeric_limits<int32_t>::max()) {
            why = "value of \"" + k + "\" is not a 32-bit integer";
            return false;
        }
        out[k] = static_cast<std::int32_t>(v.get<std::int64_t>());
    }
    return true;
}

bool Exists(const std::string& path) {
    // lstat does not follow links, so a dangling link also counts as a taken name.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Keeps a store we cannot use under a new name, so nothing is lost. When even that fails, the
// store lives in memory only: writing would replace the very file we could not keep.
void MoveAside(const std::string& path, const std::string& why) {
    std::string target = path + ".damaged";
    // rename would replace an existing target, so the first free name is searched: .damaged,
    // .damaged.1, .damaged.2.
    for (int n = 1; Exists(target); ++n) target = path + ".damaged." + std::to_string(n);
    if (::rename(path.c_str(), target.c_str()) != 0) {
        Log::Warning("prefs: " + path + " is damaged (" + why + ") and could not be moved aside (" +
                     std::strerror(errno) + "); starting from an empty store kept in memory only");
        State().path.clear();
    } else {
        Log::Warning("prefs: " + path + " is damaged (" + why + "); kept as " + target +
                     ", starting from an empty store");
    }
}

void Save() {
    auto& s = State();
    if (s.path.empty()) return;
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : s.values) j[k] = v;
    std::string why;
    // The whole map is written each time, so a change that failed to reach the disk goes out with
    // the next successful Save.
    if (!WriteFileAtomically(s.path, j.dump(2) + "\n", why)) {
        Log::Warning("prefs: could not write " + s.path + " (" + why + "); change kept in memory");
    }
}

}  // namespace

bool Prefs::Open(const std::string& dir, std::string* error) {
    auto& s = State();
    // Cleared before anything can fail, so that after a false return the store is empty and in
    // memory only.
    s.path.clear();
    s.values.clear();
    std::error_code ec;
    fs::create_directories(dir, ec);
    bool isDir = !ec && fs::is_directory(dir, ec);
    if (!isDir) {
        if (error)
            *error =
                "cannot create user folder " + dir + ": " + (ec ? ec.message() : "not a folder");
        return false;
    }
    std::string path = (fs::path(dir) / "prefs.json").string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // ENOENT is the normal first run: the path is kept and the first change creates the file.
        if (errno != ENOENT) {
            // For example a folder the player may not search: nothing there can be read or kept.
            if (error) *error = "cannot read the store " + path + ": " + std::strerror(errno);
            return false;
        }
        s.path = path;
        return true;
    }
    // Set before reading, because MoveAside clears it when the rename fails.
    s.path = path;
    std::string text, why;
    if (ReadRegularFile(path, kStoreLimit, text, why)) {
        std::map<std::string, std::int32_t> parsed;
        if (Parse(text, parsed, why)) {
            s.values = std::move(parsed);
            return true;
        }
    }
    MoveAside(path, why);
    return true;
}

void Prefs::OpenInMemory() {
    State().path.clear();
    State().values.clear();
}

bool Prefs::HasKey(const std::string& key) {
    return State().values.contains(key);
}

std::int32_t Prefs::GetInt(const std::string& key, std::int32_t fallback) {
    auto& v = State().values;
    // find, not operator[], which would insert the missing key and have it written by the next
    // Save.
    auto it = v.find(key);
    return it == v.end() ? fallback : it->second;
}

void Prefs::SetInt(const std::string& key, std::int32_t value) {
    State().values[key] = value;
    Save();
}

void Prefs::DeleteKey(const std::string& key) {
    if (State().values.erase(key) > 0) Save();
}

void Prefs::DeleteAll() {
    State().values.clear();
    Save();
}

const std::string& Prefs::FilePath() {
    return State().path;
}
// The live map, not a copy: SetInt and DeleteKey change it under a caller that is iterating.
const std::map<std::string, std::int32_t>& Prefs::All() {
    return State().values;
}

}  // namespace engine
