#pragma once
// Keeps a marker in the 3D scene turned the way the main camera looks, so a flat marker stays
// parallel to the screen whatever its parent does. The camera is taken when the component is
// enabled (a later change of main camera is seen only after a disable and enable); nothing of
// it is set in the data.

#include "engine/camera/Camera.h"
#include "engine/scene/Component.h"

namespace Brakvale {

class LookAtCamera : public engine::ComponentOf<LookAtCamera> {
  public:
    static constexpr const char* kTypeName = "LookAtCamera";

  protected:
    void OnEnable() override;
    // After every frame update, so it overrides what the parent did this frame.
    void LateUpdate() override;

  private:
    engine::Handle<engine::Camera> cam;
};

}  // namespace Brakvale
