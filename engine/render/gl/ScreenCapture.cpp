/*
 * Takes screenshots through a temporary file per request: Request opens and queues it, TakePending
 * hands the queue over, and Read copies the framebuffer and starts one encoding thread per shot.
 * Failures from the threads and from Read collect in one list under a mutex and are logged by the
 * next TakePending or Flush. The threads hold pointers into the object, so the destructor joins
 * them before the members go.
 */
#include "engine/render/gl/ScreenCapture.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/log/Log.h"

namespace engine::render {
namespace {

// The callback has no way to return an error, so a short write shows only in the stream's error
// flag, which Encode tests afterwards.
void WriteToFile(void* context, void* data, int size) {
    std::fwrite(data, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(context));
}

// Encodes on a worker; failures are reported back to the main thread, which logs them.
void Encode(std::string path, std::FILE* file, int w, int h, std::vector<unsigned char> rgb,
            std::mutex* mutex, std::vector<std::string>* failures) {
    int ok = stbi_write_png_to_func(WriteToFile, file, w, h, 3, rgb.data(), w * 3);
    bool written = ok && std::fflush(file) == 0 && !std::ferror(file);
    // The close stands first in the expression so that it runs even after a failed write; its own
    // failure also counts, since buffered bytes may be lost.
    written = std::fclose(file) == 0 && written;
    std::string part = path + ".part";
    std::error_code ec;
    if (written) std::filesystem::rename(part, path, ec);
    if (!written || ec) {
        std::filesystem::remove(part, ec);
        std::lock_guard<std::mutex> lock(*mutex);
        failures->push_back(path);
    }
}

}  // namespace

ScreenCapture::~ScreenCapture() {
    // Requests that were never taken have no picture, so their files are closed and removed.
    for (auto& p : pending_) {
        std::fclose(p.file);
        std::error_code ec;
        std::filesystem::remove(p.path + ".part", ec);
    }
    Flush();
}

bool ScreenCapture::Request(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen((path + ".part").c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    pending_.push_back({path, f});
    return true;
}

std::vector<ScreenCapture::Pending> ScreenCapture::TakePending() {
    ReportFailures();
    return std::exchange(pending_, {});
}

void ScreenCapture::Read(std::vector<Pending> shots, int width, int height) {
    if (shots.empty()) return;
    if (width <= 0 || height <= 0) {
        // No picture to read: reported as not written, like a failed encode.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& p : shots) {
            std::fclose(p.file);
            std::error_code ec;
            std::filesystem::remove(p.path + ".part", ec);
            failures_.push_back(p.path);
        }
        return;
    }
    auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<unsigned char> pixels(w * h * 3);
    // Rows must be tightly packed to match the buffer: with the default alignment of 4, a row of 5
    // pixels would take 16 bytes instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up; PNG rows top-down.
    std::vector<unsigned char> flipped(pixels.size());
    // With three rows, output row 0 comes from row 2, row 1 stays and row 2 comes from row 0.
    for (std::size_t y = 0; y < h; ++y)
        std::memcpy(&flipped[y * w * 3], &pixels[(h - 1 - y) * w * 3], w * 3);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        // Each encode owns its pixels; the last shot takes the buffer itself, so a single shot
        // needs no extra copy.
        auto copy = i + 1 == shots.size() ? std::move(flipped) : flipped;
        workers_.emplace_back(Encode, shots[i].path, shots[i].file, width, height, std::move(copy),
                              &mutex_, &failures_);
    }
}

void ScreenCapture::ReportFailures() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& path : failures_) Log::Warning("capture: " + path + " could not be written");
    failures_.clear();
}

void ScreenCapture::Flush() {
    for (auto& t : workers_) t.join();
    workers_.clear();
    ReportFailures();
}

}  // namespace engine::render
