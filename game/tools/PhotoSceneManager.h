#pragma once
// Screenshots on a key press in a scene set up for pictures; no fields.

#include "engine/scene/Component.h"

namespace Brakvale {

class PhotoSceneManager : public engine::ComponentOf<PhotoSceneManager> {
  public:
    static constexpr const char* kTypeName = "PhotoSceneManager";
};

}  // namespace Brakvale
