#pragma once
// The photo scene's only logic: a screenshot on the frame key D goes down (holding it saves
// one). No fields; it takes no part in play.

#include "engine/scene/Component.h"

namespace Brakvale {

class PhotoSceneManager : public engine::ComponentOf<PhotoSceneManager> {
  public:
    static constexpr const char* kTypeName = "PhotoSceneManager";

  protected:
    void Update() override;
};

}  // namespace Brakvale
