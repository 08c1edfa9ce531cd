#include "engine/prefs/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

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
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        why = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        why = "not a JSON object";
        return false;
    }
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

void MoveAside(const std::string& path, const std::string& why) {
    std::string target = path + ".damaged";
    for (int n = 1; fs::exists(target); ++n) target = path + ".damaged." + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        Log::Warning("prefs: " + path + " is damaged (" + why + ") and could not be moved aside (" +
                     ec.message() + "); starting from an empty store");
    } else {
        Log::Warning("prefs: " + path + " is damaged (" + why + "); kept as " + target +
                     ", starting from an empty store");
    }
}

bool WriteAll(const std::string& path, const std::string& text, std::string& why) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

void Save() {
    auto& s = State();
    if (s.path.empty()) return;
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : s.values) j[k] = v;
    std::string why;
    if (!WriteAll(s.path, j.dump(2) + "\n", why)) {
        Log::Warning("prefs: could not write " + s.path + " (" + why + "); change kept in memory");
    }
}

}  // namespace

bool Prefs::Open(const std::string& dir, std::string* error) {
    auto& s = State();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        if (error) *error = "cannot create user folder " + dir + ": " + ec.message();
        return false;
    }
    s.path = (fs::path(dir) / "prefs.json").string();
    s.values.clear();
    if (!fs::exists(s.path)) return true;
    std::ifstream in(s.path, std::ios::binary);
    std::string why;
    if (!in) {
        why = "unreadable";
    } else {
        std::stringstream ss;
        ss << in.rdbuf();
        std::map<std::string, std::int32_t> parsed;
        if (Parse(ss.str(), parsed, why)) {
            s.values = std::move(parsed);
            return true;
        }
    }
    MoveAside(s.path, why);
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
const std::map<std::string, std::int32_t>& Prefs::All() {
    return State().values;
}

}  // namespace engine
