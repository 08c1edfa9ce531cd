#pragma once
// Screenshots of the finished frame. A request opens its file at once (so a folder that cannot
// be written is reported to the caller), the pixels are read at the end of the frame, after the
// UI, and the PNG is encoded on a worker thread into "<name>.part", renamed to the final name
// when complete. The destructor waits for every encode.

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::render {

class ScreenCapture {
  public:
    ScreenCapture() = default;
    ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    struct Pending {
        std::string path;
        std::FILE* file;
    };

    bool Request(const std::string& path, std::string& error);
    bool HasPending() const { return !pending_.empty(); }
    // At the end of a frame, in two steps so that the frame may be drawn on another thread:
    // the requests are taken where they are made (which also logs the failures reported so
    // far), then the bound framebuffer (width × height) is read for them where the frame is
    // drawn. Read runs on one thread at a time, and Flush not at the same time.
    std::vector<Pending> TakePending();
    void Read(std::vector<Pending> shots, int width, int height);
    // Waits for the encodes started so far.
    void Flush();

  private:
    void ReportFailures();

    std::vector<Pending> pending_;
    std::mutex mutex_;
    std::vector<std::string> failures_;  // filled by the workers
    std::vector<std::thread> workers_;
};

}  // namespace engine::render
