#pragma once
// Reading outside files whole, safely: only regular files (a FIFO would block, a link to a
// device would never end), and never more than a cap that fits the kind of file.

#include <cstddef>
#include <string>

namespace engine {

// Size caps by kind of file.
struct FileLimit {
    const char* kind;  // named in the reason when the cap is hit
    std::size_t maxBytes;
};
inline constexpr FileLimit kStoreLimit{"store", std::size_t{1} << 20};
inline constexpr FileLimit kInputScriptLimit{"input script", std::size_t{16} << 20};
inline constexpr FileLimit kDataFileLimit{"data file", std::size_t{16} << 20};

// Reads the whole file at `path` into `out`. False, with `why` set to a short reason ("not a
// regular file", "larger than the 1 MiB limit of a store", the system's error), otherwise.
bool ReadRegularFile(const std::string& path, const FileLimit& limit, std::string& out,
                     std::string& why);

}  // namespace engine
