#include "engine/io/AtomicWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace engine {
namespace {

bool WriteAll(int fd, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncFolderOf(const std::string& path) {
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (dir.empty()) dir = std::filesystem::path(".");
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& why) {
    // One temporary name per process: two runs saving the same file at once must not remove or
    // rename each other's half-written temporary file.
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    // A temporary file of ours left by a killed run (the number reused) is stale; never write
    // through a link planted there.
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        why = std::strerror(err);
        ::unlink(tmp.c_str());
        return false;
    }
    if (!SyncFolderOf(path)) {
        // The new contents are in place; only their survival of a power cut is in doubt.
        why = "renamed, but the folder could not be synced: ";
        why += std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace engine
