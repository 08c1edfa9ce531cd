// The designer data loader and check. The first byte picks what the rest of the input is: a
// template given as text, or one file of a copy of the shipped data (then the game scene is
// loaded and checked as before play). Only data errors may escape, each one line naming a file
// and a JSON path.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/assets/DataError.h"
#include "engine/log/Log.h"
#include "engine/runtime/Engine.h"
#include "fuzz/FuzzCheck.h"
#include "game/core/DataValidation.h"
#include "game/core/GameBoot.h"

namespace {

namespace fs = std::filesystem;

// The files an input may stand for, after the first byte; 0 is a template given as text.
const char* const kFiles[] = {nullptr,          "scenes/game.json",        "levels.json",
                              "prefabs.json",   "prefabs/level_town.json", "prefabs/enemy.json",
                              "anim/enemy.json"};
constexpr std::size_t kKinds = sizeof kFiles / sizeof kFiles[0];

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const fs::path& DataCopy() {
    static const fs::path dir = [] {
        std::string t = (fs::temp_directory_path() / "brakvale-fuzz-data-XXXXXX").string();
        if (!::mkdtemp(t.data())) fuzzcheck::Broken("cannot make a temporary folder");
        fs::copy(BRAKVALE_SOURCE_DATA_DIR, fs::path(t) / "data", fs::copy_options::recursive);
        engine::Log::SetStderr(false);
        engine::Engine::Boot(Brakvale::GameEngineConfig((fs::path(t) / "data").string()));
        return fs::path(t) / "data";
    }();
    return dir;
}

void CheckError(const engine::DataError& e) {
    using fuzzcheck::Expect;
    Expect(fuzzcheck::OneLine(e.what()), std::string("error is not one line: ") + e.what());
    Expect(!e.file().empty(), std::string("error names no file: ") + e.what());
    Expect(e.field().empty() || e.field()[0] == '$', "field is not a JSON path: " + e.field());
    Expect(!e.reason().empty(), "error gives no reason");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = DataCopy();
    if (size == 0) return 0;
    const char* file = kFiles[data[0] % kKinds];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string original;
    if (file) {
        original = ReadAll(dir / file);
        std::ofstream(dir / file, std::ios::binary | std::ios::trunc) << text;
    }
    engine::Assets::ClearCache();
    try {
        if (file) {
            auto roots = engine::Assets::LoadSceneFile("game");
            Brakvale::ValidateGameData(roots, (dir / "scenes/game.json").string());
        } else {
            engine::Assets::ParseTemplate(text, "fuzz.json");
        }
    } catch (const engine::DataError& e) {
        CheckError(e);
    } catch (const std::exception& e) {
        fuzzcheck::Broken(std::string("not a data error: ") + e.what());
    }
    if (file) std::ofstream(dir / file, std::ios::binary | std::ios::trunc) << original;
    return 0;
}
