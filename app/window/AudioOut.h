#pragma once
// The SDL audio device that plays a Mixer. Where no device can be opened (Xvfb, CI) the game
// runs silent after one log line.

#include "engine/audio/Mixer.h"

namespace app {

class AudioOut {
  public:
    explicit AudioOut(engine::audio::Mixer& mixer);
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;
    bool playing() const { return device_ != 0; }

  private:
    engine::audio::Mixer& mixer_;
    unsigned device_ = 0;
};

}  // namespace app
