#pragma once
// The executable's body: sets up the engine and the game from the options, runs the frame
// loop and writes the run report. Exit status: 0 done, 1 a fault of ours, 2 bad command line,
// 3 bad designer data or unreadable files (one line on standard error saying what and where).

#include <string>
#include <vector>

#include "app/Options.h"

namespace app {

enum ExitStatus { kExitOk = 0, kExitInternal = 1, kExitUsage = 2, kExitData = 3 };

// Runs the whole program on `args` (without the program name).
int Main(const std::vector<std::string>& args);
int Run(const Options& options);

// The default folders.
std::string DefaultDataDir();
std::string DefaultUserDir();

}  // namespace app
