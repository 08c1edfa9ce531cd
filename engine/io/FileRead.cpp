/*
 * Reads a file whole into a string after checking its type and size on the open descriptor, not on
 * the path, so the file checked is the file read. The size is tested again on each chunk, because
 * the first figure may be out of date by then. Failures leave the output empty and a reason in
 * why.
 */
#include "engine/io/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {
namespace {

std::string LimitReason(const FileLimit& limit) {
    std::size_t mib = limit.maxBytes >> 20;
    // Shifting back shows whether the cap is a whole number of MiB: 16777216 prints as "16 MiB",
    // 1500000 as "1500000-byte".
    std::string size = mib > 0 && (mib << 20) == limit.maxBytes
                           ? std::to_string(mib) + " MiB"
                           : std::to_string(limit.maxBytes) + "-byte";
    return "larger than the " + size + " limit of a" +
           (std::strchr("aeiou", limit.kind[0]) ? "n " : " ") + limit.kind;
}

}  // namespace

bool ReadRegularFile(const std::string& path, const FileLimit& limit, std::string& out,
                     std::string& why) {
    out.clear();
    // Non-blocking, so that opening a FIFO returns at once; fstat then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        ::close(fd);
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > limit.maxBytes) {
        why = LimitReason(limit);
        ::close(fd);
        return false;
    }
    // The size has passed the cap by now, so this reserves at most maxBytes.
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The reason is taken before close, which may change errno.
            why = std::strerror(errno);
            ::close(fd);
            out.clear();
            return false;
        }
        // Only a zero read ends the loop, not st_size, which can be wrong for a file that is
        // changing.
        if (n == 0) break;
        // The file may grow while it is read.
        if (out.size() + static_cast<std::size_t>(n) > limit.maxBytes) {
            why = LimitReason(limit);
            ::close(fd);
            out.clear();
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace engine
