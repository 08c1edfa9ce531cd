// The persistent store: whatever prefs.json holds, opening never fails in a folder we own. A
// store that loads survives a write and a reload unchanged; one that does not is moved aside
// byte for byte and play starts from an empty store.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "fuzz/FuzzCheck.h"

namespace {

namespace fs = std::filesystem;

const std::string& Folder() {
    static const std::string dir = [] {
        std::string t = (fs::temp_directory_path() / "brakvale-fuzz-store-XXXXXX").string();
        std::string made = ::mkdtemp(t.data()) ? t : std::string();
        if (made.empty()) fuzzcheck::Broken("cannot make a temporary folder");
        engine::Log::SetStderr(false);
        return made;
    }();
    return dir;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzcheck::Expect;
    const fs::path dir = Folder();
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(dir / "prefs.json", std::ios::binary) << bytes;

    std::string error;
    Expect(engine::Prefs::Open(dir.string(), &error), "open failed: " + error);
    if (fs::exists(dir / "prefs.json")) {
        // Loaded: untouched on disk, and a write then a reload keep every value.
        Expect(ReadAll(dir / "prefs.json") == bytes, "a loaded store was changed on disk");
        auto before = engine::Prefs::All();
        engine::Prefs::SetInt("fuzz-probe", 7);
        before["fuzz-probe"] = 7;
        Expect(engine::Prefs::Open(dir.string(), &error), "reopen failed: " + error);
        Expect(engine::Prefs::All() == before, "values changed across a write and a reload");
    } else {
        Expect(ReadAll(dir / "prefs.json.damaged") == bytes,
               "the damaged store was not kept whole");
        Expect(engine::Prefs::All().empty(), "a damaged store left values behind");
    }
    engine::Prefs::OpenInMemory();
    return 0;
}
