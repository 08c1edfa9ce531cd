#pragma once
// Billboard particles of a playing ParticleEffect. A looping effect (fire at a window) streams
// flickering flames that rise and shrink; a one-shot effect (a hit, a blast) throws a burst of
// sparks outwards that fades over its duration. Each effect scatters its particles the same way
// every frame (from its own address), so they move smoothly instead of jittering.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/math/Color.h"

namespace engine {
class ParticleEffect;
}

namespace engine::render {

struct Sprite {
    glm::vec3 position;
    float size = 0;  // world units across
    Color color;
};

constexpr int kParticlesPerEffect = 12;

// Appends the effect's sprites at world position `origin`, uniformly scaled by `scale`.
void EmitParticles(const ParticleEffect& effect, glm::vec3 origin, float scale,
                   std::vector<Sprite>& out);

}  // namespace engine::render
