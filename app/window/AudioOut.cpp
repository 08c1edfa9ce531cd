/*
 * Opens an SDL audio device whose callback pulls samples from the mixer, and closes it again on
 * destruction. A device number of 0 stands for silence, whichever step failed. SDL calls back on a
 * thread of its own, so the mixer must outlive this object.
 */
#include "app/window/AudioOut.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "engine/log/Log.h"

namespace app {
namespace {

// ALSA prints its own lines on standard error while SDL probes for a device; the run reports
// the outcome in one line of its own instead.
class QuietStderr {
  public:
    QuietStderr() {
        // Flushed before the switch, so text already buffered still reaches the real standard
        // error.
        std::fflush(stderr);
        saved_ = ::dup(2);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Redirects only if the old descriptor was saved, since otherwise there would be no way
        // back.
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

void Callback(void* user, Uint8* stream, int bytes) {
    // SDL counts bytes and the mixer 16-bit samples: a mono block of 512 samples arrives as 1024
    // bytes.
    static_cast<engine::audio::Mixer*>(user)->Mix(reinterpret_cast<std::int16_t*>(stream),
                                                  static_cast<std::size_t>(bytes) / 2);
}
}  // namespace

AudioOut::AudioOut(engine::audio::Mixer& mixer) : mixer_(mixer) {
    // An optional, so that the redirection can end before the outcome is logged and not only at
    // the end of the scope.
    std::optional<QuietStderr> quiet;
    quiet.emplace();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        quiet.reset();
        engine::Log::Info(std::string("sound: no audio device (") + SDL_GetError() +
                          "); playing silent");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = engine::audio::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = Callback;
    want.userdata = &mixer_;
    // With no changes allowed, SDL converts for the hardware itself and the callback gets exactly
    // the format asked for.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    quiet.reset();
    if (device_ == 0) {
        engine::Log::Info(std::string("sound: no audio device (") + SDL_GetError() +
                          "); playing silent");
        // Undone here because the destructor returns early when there is no device.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // SDL opens devices paused; 0 starts the callbacks.
    SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace app
