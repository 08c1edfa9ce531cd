#pragma once
// Replacing a file so that a kill, a full disk or a power cut leaves either the old contents or
// the new, never a part: a temporary file beside it, fsync, rename, then fsync of the folder so
// that the rename itself is on disk. Processes writing the same file at once each use a
// temporary file of their own (named after the process), so the file ends as one of them wrote
// it, whole.

#include <string>
#include <string_view>

namespace engine {

// False, with `why` set to the system's reason, when the file could not be replaced; the old
// file is then untouched and no temporary file is left behind.
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& why);

}  // namespace engine
