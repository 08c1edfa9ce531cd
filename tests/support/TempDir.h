/*
 * Gives a test a private place for files: the constructor makes the folder, the helpers take names
 * relative to it, and the destructor deletes it with its contents.
 */
#pragma once
// A fresh folder under the system temp folder, removed at the end of the test.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace testsupport {

class TempDir {
  public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "brakvale-test-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable buffer.
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        // With an error code, a failed removal does not throw from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
        std::ofstream(File(name)) << text;
    }
    std::string Read(const std::string& name) const {
        // A missing file reads as an empty string.
        std::ifstream in(File(name));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

  private:
    std::string path_;
};

}  // namespace testsupport
