#pragma once
// The hero template's root: the two cameras (lowered and raised scope), the weapon the aim
// turns with its muzzle and sight points, what the raised scope hides, and the scope overlay.

#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "game/hero/Weapon.h"

namespace Brakvale {

class HeroView : public engine::ComponentOf<HeroView> {
  public:
    static constexpr const char* kTypeName = "HeroView";

    // Live (priority 10) while the scope is lowered, 0 while it is raised.
    engine::Handle<engine::VirtualCamera> idleCam;
    // Carries the CameraNoise of the shot shake; its priority lies between 0 and 10.
    engine::Handle<engine::VirtualCamera> fireCam;
    engine::Handle<engine::Transform> firePos;
    engine::Handle<Weapon> curWeapon;
    // The sight ray runs from aimCross through aimGlass; both move with the weapon.
    engine::Handle<engine::Transform> aimCross;
    engine::Handle<engine::Transform> aimGlass;
    std::vector<engine::Handle<engine::GameObject>> objectToTurnOff;
    engine::Handle<engine::MeshRenderer> rendToFade;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
