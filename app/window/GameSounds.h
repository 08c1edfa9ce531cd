#pragma once
// The game's sounds: listens to play (shots, hits, parts breaking off, the boss countdown, win
// and lose) as the run's play observer, passing everything on to the observer it replaced (the
// trace), and watches the scene's particle effects (fire at windows, blasts). Sounds in the
// world are quieter the further they are from the camera.

#include <optional>

#include "engine/audio/Mixer.h"
#include "engine/math/Vec3.h"
#include "game/core/PlayObserver.h"

namespace app {

class GameSounds final : public Brakvale::PlayObserver {
  public:
    explicit GameSounds(engine::audio::Mixer& mixer);
    ~GameSounds() override;
    GameSounds(const GameSounds&) = delete;
    GameSounds& operator=(const GameSounds&) = delete;

    // Once per frame, after the game's update.
    void Frame();

    void EventRaised(std::string_view name, std::span<const Brakvale::TraceArg> args) override;
    void EnemySpawned(const Brakvale::SpawnRecord& spawn) override;
    void ShotFired(const Brakvale::ShotRecord& shot) override;

    // Gain of a sound `distance` units from the camera.
    static float DistanceGain(float distance);

  private:
    void PlayAt(engine::audio::Effect effect, float gain, std::optional<engine::Vec3> where);

    engine::audio::Mixer& mixer_;
    Brakvale::PlayObserver* previous_ = nullptr;
    engine::audio::Mixer::VoiceId fireVoice_ = 0;
    bool countdown_ = false;
    double nextTick_ = 0;
};

}  // namespace app
