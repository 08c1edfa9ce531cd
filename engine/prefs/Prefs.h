#pragma once
// The persistent store: integer values by key, kept in `<user-dir>/prefs.json` as a JSON object
// (e.g. {"LevelIndex": 2}). Every change is written at once and atomically (temporary file,
// fsync, rename, fsync of the folder). A damaged or unreadable file (also one that is not a
// regular file, or is over the store's size limit) is moved aside as `prefs.json.damaged` (or
// `.damaged.N` when that name is taken), one warning is logged and play goes on from an empty
// store; when it cannot be moved aside, the store stays in memory and never overwrites it.

#include <cstdint>
#include <map>
#include <string>

namespace engine {

class Prefs {
  public:
    // Points the store at `dir` (created when missing) and loads it.
    // Returns false, with `error` set (one line: what, where, why), when the folder cannot be
    // made or searched.
    static bool Open(const std::string& dir, std::string* error = nullptr);
    // Forgets the folder: the store lives in memory only (tests, or before Open).
    static void OpenInMemory();

    static bool HasKey(const std::string& key);
    static std::int32_t GetInt(const std::string& key, std::int32_t fallback = 0);
    static void SetInt(const std::string& key, std::int32_t value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    static const std::string& FilePath();
    static const std::map<std::string, std::int32_t>& All();
};

}  // namespace engine
