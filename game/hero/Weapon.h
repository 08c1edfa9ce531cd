#pragma once
// The weapon model the aiming turns. The four placements are designer notes kept with the
// model; aiming works on the weapon's transform alone.

#include "engine/scene/Component.h"

namespace Brakvale {

class Weapon : public engine::ComponentOf<Weapon> {
  public:
    static constexpr const char* kTypeName = "Weapon";

    engine::Vec3 idlePosition{};
    engine::Vec3 firePosition{};
    engine::Vec3 idleRotation{};
    engine::Vec3 fireRotation{};

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
