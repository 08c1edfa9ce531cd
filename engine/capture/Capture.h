#pragma once
// Screen capture: a PNG of the frame as the player sees it. The renderer installs the
// implementation; without one a request logs one line and writes nothing.

#include <functional>
#include <string>

namespace engine {

class Capture {
  public:
    using Backend = std::function<bool(const std::string& path, std::string& error)>;
    static void SetBackend(Backend backend);
    static void SetOutputDir(const std::string& dir);
    static const std::string& OutputDir();
    // Writes `fileName` into the output folder. False when nothing was written.
    static bool Screenshot(const std::string& fileName);
};

}  // namespace engine
