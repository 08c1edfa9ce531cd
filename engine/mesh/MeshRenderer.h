#pragma once
// Simple visible geometry: a primitive shape of a given size, centred on its object and scaled
// by its transform, in one flat material colour. Each renderer owns its material (there are no
// shared materials): changing one renderer's colour never changes another's. The renderer
// draws it; a colour alpha below 1 draws it see-through.

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

namespace engine {

enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder, Quad };

struct Material {
    Color color = Color::White();
};

class MeshRenderer final : public ComponentOf<MeshRenderer> {
  public:
    static constexpr const char* kTypeName = "MeshRenderer";

    // "box", "sphere", "capsule", "cylinder" or "quad" (a quad faces -Z, the default camera).
    PrimitiveShape shape = PrimitiveShape::Box;
    // Box and quad: edge lengths; sphere: x is the diameter; capsule and cylinder: x is the
    // diameter and y the height, along local Y.
    Vec3 size{1, 1, 1};

    void Reflect(Fields& f) override;

    Material& material() { return material_; }
    const Material& material() const { return material_; }

  private:
    Material material_;
};

// A placeholder particle effect (fire in windows, hit sparks): the renderer draws a burst of
// `color` of about `size` units while it plays. It plays for `duration` seconds (for ever when
// looping) and starts by itself whenever it becomes enabled when `playOnAwake` is on.
class ParticleEffect final : public ComponentOf<ParticleEffect> {
  public:
    static constexpr const char* kTypeName = "ParticleEffect";

    float duration = 1.0f;
    bool looping = false;
    bool playOnAwake = true;
    Color color{1.0f, 0.6f, 0.1f, 1.0f};
    float size = 0.5f;

    void Reflect(Fields& f) override;

    // Starts again from time 0.
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds since Play (within the current loop when looping).
    float time() const { return time_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    bool playing_ = false;
    float time_ = 0;
};

}  // namespace engine
