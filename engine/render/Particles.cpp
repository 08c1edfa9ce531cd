/*
 * Computes each particle anew from the effect's clock and a hash, with no state kept between
 * frames: looping effects give rising flames, others one burst outward.
 */
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>

#include "engine/mesh/MeshRenderer.h"

namespace engine::render {
namespace {

// A small stateless hash to [0, 1).
float Hash01(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<float>(x & 0xffffff) / static_cast<float>(0x1000000);
}

}  // namespace

void EmitParticles(const ParticleEffect& effect, glm::vec3 origin, float scale,
                   std::vector<Sprite>& out) {
    if (!effect.isPlaying()) return;
    // The address serves as seed, so an effect that stays in place keeps the same random values
    // from frame to frame.
    auto seed = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&effect) >> 4);
    float size = std::max(effect.size, 0.01f) * scale;
    float duration = std::max(effect.duration, 1e-3f);
    for (int i = 0; i < kParticlesPerEffect; ++i) {
        auto k = seed * 31U + static_cast<std::uint32_t>(i) * 7919U;
        float a = Hash01(k), b = Hash01(k + 1), c = Hash01(k + 2);
        Sprite s;
        s.color = effect.color;
        if (effect.looping) {
            // Each flame lives 0.6 s, staggered, rising from a spot inside the source.
            constexpr float kLife = 0.6f;
            // At time 0.9 with a = 0.25, 1.5 + 0.25 wraps to 0.75: three quarters through its
            // life.
            float life = std::fmod(effect.time() / kLife + a, 1.0f);
            glm::vec3 spot{(b - 0.5f) * size, 0, (c - 0.5f) * size * 0.3f};
            s.position = origin + spot + glm::vec3(0, life * size * 1.6f, 0);
            s.size = size * (0.7f - 0.5f * life) * (0.8f + 0.4f * b);
            s.color.g *= 1.0f - 0.5f * life;
            s.color.a *= 1.0f - life;
        } else {
            float t = std::clamp(effect.time() / duration, 0.0f, 1.0f);
            // Subtracting 0.3 rather than 0.5 tilts the burst upwards; the small offset keeps
            // normalize from a zero vector when all three terms cancel.
            glm::vec3 dir = glm::normalize(glm::vec3(a - 0.5f, b - 0.3f, c - 0.5f) + 1e-4f);
            // The square root makes the burst start fast and slow down: at t = 0.25 half the
            // distance is covered.
            s.position = origin + dir * (size * 1.5f * std::sqrt(t));
            s.size = size * (0.5f + 0.4f * c) * (1.0f - 0.6f * t);
            s.color.a *= 1.0f - t;
        }
        if (s.color.a > 0.01f && s.size > 0) out.push_back(s);
    }
}

}  // namespace engine::render
