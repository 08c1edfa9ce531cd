/*
 * Names the components' fields for Reflect and runs the particle effect's clock, which enabling
 * may start, Update advances and disabling resets.
 */
#include "engine/mesh/MeshRenderer.h"

#include <cmath>

#include "engine/time/Time.h"

namespace engine {

void MeshRenderer::Reflect(Fields& f) {
    f.Enum("shape", shape, {"box", "sphere", "capsule", "cylinder", "quad"});
    f.Field("size", size);
    f.Field("color", material_.color);
}

void ParticleEffect::Reflect(Fields& f) {
    f.Field("duration", duration);
    f.Field("looping", looping);
    f.Field("playOnAwake", playOnAwake);
    f.Field("color", color);
    f.Field("size", size);
}

void ParticleEffect::Play() {
    playing_ = true;
    time_ = 0;
}

void ParticleEffect::Stop() {
    playing_ = false;
    time_ = 0;
}

void ParticleEffect::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleEffect::OnDisable() {
    Stop();
}

void ParticleEffect::Update() {
    if (!playing_) return;
    time_ += Time::deltaTime();
    if (time_ < duration) return;
    // Wrapping keeps the overshoot: with duration 1, time 1.25 becomes 0.25. A duration of 0 would
    // make fmod return NaN, so it stops even when looping.
    if (looping && duration > 0)
        time_ = std::fmod(time_, duration);
    else
        Stop();
}

}  // namespace engine
