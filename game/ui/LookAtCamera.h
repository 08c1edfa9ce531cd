#pragma once
// Keeps a marker in the 3D scene turned the way the main camera looks. The camera is taken
// when the component is enabled; nothing of it is set in the data.

#include "engine/camera/Camera.h"
#include "engine/scene/Component.h"

namespace Brakvale {

class LookAtCamera : public engine::ComponentOf<LookAtCamera> {
  public:
    static constexpr const char* kTypeName = "LookAtCamera";

  private:
    engine::Handle<engine::Camera> cam;
};

}  // namespace Brakvale
