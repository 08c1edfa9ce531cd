#pragma once
// Runs the headless game executable with a private user folder inside `dir`; its standard
// error goes to dir/err.txt. Returns the exit status, or -1 when it did not exit normally.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace testsupport {

inline int RunBrakvale(const std::string& args, const TempDir& dir) {
    std::string cmd = std::string(BRAKVALE_BINARY) + " --headless --user-dir " + dir.File("user") +
                      " " + args + " >/dev/null 2>" + dir.File("err.txt");
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace testsupport
