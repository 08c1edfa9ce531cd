#include "app/window/AudioOut.h"

#include <SDL.h>

#include <string>

#include "engine/log/Log.h"

namespace app {
namespace {
void Callback(void* user, Uint8* stream, int bytes) {
    static_cast<engine::audio::Mixer*>(user)->Mix(reinterpret_cast<std::int16_t*>(stream),
                                                  static_cast<std::size_t>(bytes) / 2);
}
}  // namespace

AudioOut::AudioOut(engine::audio::Mixer& mixer) : mixer_(mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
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
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        engine::Log::Info(std::string("sound: no audio device (") + SDL_GetError() +
                          "); playing silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace app
