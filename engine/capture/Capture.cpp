/*
 * Turns a screenshot request into a full path, hands it to the installed backend and logs the
 * outcome. Backend and folder live in one shared state, so both can be set in either order before
 * the first request.
 */
#include "engine/capture/Capture.h"

#include <filesystem>

#include "engine/log/Log.h"

namespace engine {
namespace {
struct CaptureState {
    Capture::Backend backend;
    std::string dir = ".";
};
CaptureState& State() {
    static CaptureState s;
    return s;
}
}  // namespace

void Capture::SetBackend(Backend b) {
    State().backend = std::move(b);
}
void Capture::SetOutputDir(const std::string& dir) {
    State().dir = dir;
}
const std::string& Capture::OutputDir() {
    return State().dir;
}

// A request for "a/b/shot.png" with the folder "out" goes to "out/shot.png".
bool Capture::Screenshot(const std::string& fileName) {
    // Only a bare file name: the folder is ours to choose.
    std::string name = std::filesystem::path(fileName).filename().string();
    std::string path = (std::filesystem::path(State().dir) / name).string();
    // An empty std::function tests false, so setting an empty backend turns capture off again.
    if (!State().backend) {
        Log::Info("capture: no renderer is running; " + path + " not written");
        return false;
    }
    std::string err;
    if (!State().backend(path, err)) {
        Log::Warning("capture: " + path + " not written: " + err);
        return false;
    }
    Log::Info("capture: saved " + path);
    return true;
}

}  // namespace engine
