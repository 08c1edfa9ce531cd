/*
 * Feeds the mixer from two sides: events handed in by the play observer chain, which sound at
 * once, and a walk of the scene's particle effects made in Frame. The walk compares the clock of
 * one-shot effects with the one stored the frame before, so Frame has to run every frame for
 * starts to be noticed. The countdown joins both sides: events switch it on and off, and Frame
 * plays its ticks. Sounds with a known place lose gain with distance from the main camera.
 */
#include "app/window/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/camera/Camera.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace app {
namespace {

using engine::audio::Effect;

// Particle effects at least this big are blasts; smaller one-shots are hit sparks.
constexpr float kBlastSize = 1.2f;
constexpr float kHalfGainDistance = 25.0f;

std::optional<engine::Vec3> PointArg(std::span<const Brakvale::TraceArg> args) {
    for (const auto& a : args)
        if (auto* v = std::get_if<engine::Vec3>(&a.value)) return *v;
    return std::nullopt;
}

// Without a main camera the distance is 0, which gives full gain rather than silence.
float DistanceToCamera(engine::Vec3 p) {
    engine::Camera* cam = engine::Camera::main();
    return cam ? engine::Distance(cam->transform().position(), p) : 0.0f;
}

struct EffectScan {
    float nearestFire = -1;                              // distance, -1: no fire
    std::vector<std::pair<bool, engine::Vec3>> started;  // (blast, where)
};

void Scan(const engine::GameObject& g, EffectScan& scan,
          std::unordered_map<const engine::ParticleEffect*, float>& lastTime,
          std::unordered_map<const engine::ParticleEffect*, float>& now) {
    if (!g.activeSelf()) return;
    for (auto* p : g.GetComponents<engine::ParticleEffect>()) {
        if (!p->enabled() || !p->isPlaying()) continue;
        engine::Vec3 at = g.transform().position();
        now[p] = p->time();
        if (p->looping) {
            float d = DistanceToCamera(at);
            if (scan.nearestFire < 0 || d < scan.nearestFire) scan.nearestFire = d;
            continue;
        }
        // A one-shot counts as started when it was not playing last frame or its clock ran
        // backwards: 0.40 s then 0.02 s is a restart, 0.40 s then 0.42 s is the same burst.
        auto it = lastTime.find(p);
        if (it == lastTime.end() || p->time() < it->second)
            scan.started.push_back({p->size >= kBlastSize, at});
    }
    for (const auto& c : g.transform().Children()) Scan(*c, scan, lastTime, now);
}

std::unordered_map<const engine::ParticleEffect*, float>& LastTimes() {
    static std::unordered_map<const engine::ParticleEffect*, float> m;
    return m;
}

}  // namespace

GameSounds::GameSounds(engine::audio::Mixer& mixer) : mixer_(mixer) {
    previous_ = Brakvale::PlayObserver::Set(this);
}

GameSounds::~GameSounds() {
    // Another observer may have been set since, so the old one is put back only while this one is
    // current.
    if (Brakvale::PlayObserver::Current() == this) Brakvale::PlayObserver::Set(previous_);
    // The map is static and outlives this object, so effects of an ended run must not linger as
    // keys.
    LastTimes().clear();
}

float GameSounds::DistanceGain(float distance) {
    // Halves at 25 units and falls to a quarter at 75: 1 / (1 + 75 / 25) = 0.25. Negative
    // distances count as 0.
    return 1.0f / (1.0f + std::max(0.0f, distance) / kHalfGainDistance);
}

void GameSounds::PlayAt(Effect effect, float gain, std::optional<engine::Vec3> where) {
    if (where) gain *= DistanceGain(DistanceToCamera(*where));
    mixer_.Play(effect, gain);
}

void GameSounds::Frame() {
    EffectScan scan;
    std::unordered_map<const engine::ParticleEffect*, float> now;
    for (const auto& root : engine::SceneManager::Instance().Roots())
        Scan(*root, scan, LastTimes(), now);
    // Replacing the map instead of merging drops effects that stopped or vanished; if they play
    // again they count as new.
    LastTimes() = std::move(now);
    for (const auto& [blast, at] : scan.started)
        PlayAt(blast ? Effect::Blast : Effect::Hit, blast ? 1.0f : 0.4f, at);
    // One crackle for every fire, as loud as the nearest.
    if (scan.nearestFire >= 0) {
        float gain = 0.5f * DistanceGain(scan.nearestFire);
        // An id of 0 stands for no voice; once the loop runs, later frames just adjust its gain.
        if (!fireVoice_) fireVoice_ = mixer_.Play(Effect::Fire, gain, true);
        mixer_.SetGain(fireVoice_, gain);
    } else if (fireVoice_) {
        mixer_.Stop(fireVoice_);
        fireVoice_ = 0;
    }
    if (countdown_ && engine::Time::Now() >= nextTick_) {
        mixer_.Play(Effect::Tick, 0.5f);
        // Stepping from the due time, not from now, keeps the beat: a tick due at 5.0 and played
        // at 5.01 is followed by one at 6.0.
        nextTick_ += 1.0;
    }
}

void GameSounds::EventRaised(std::string_view name, std::span<const Brakvale::TraceArg> args) {
    if (name == "EnemyEventBus.HitEnemyPart") {
        PlayAt(Effect::Break, 0.8f, PointArg(args));
    } else if (name == "EnemyEventBus.HitEnemyTors") {
        PlayAt(Effect::Hit, 0.8f, PointArg(args));
    } else if (name == "MainEventBus.Win") {
        mixer_.Play(Effect::Win, 0.7f);
        countdown_ = false;
    } else if (name == "MainEventBus.Lose") {
        mixer_.Play(Effect::Lose, 0.7f);
        countdown_ = false;
    } else if (name == "UiEventBus.StartBossTimer") {
        countdown_ = true;
        nextTick_ = engine::Time::Now() + 1.0;
    } else if (name == "UiEventBus.StopBossTimer" || name == "MainEventBus.RestartGame") {
        countdown_ = false;
    }
    if (previous_) previous_->EventRaised(name, args);
}

void GameSounds::EnemySpawned(const Brakvale::SpawnRecord& spawn) {
    if (previous_) previous_->EnemySpawned(spawn);
}

void GameSounds::ShotFired(const Brakvale::ShotRecord& shot) {
    mixer_.Play(Effect::Shot, 0.6f);
    if (previous_) previous_->ShotFired(shot);
}

}  // namespace app
