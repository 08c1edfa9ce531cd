#pragma once
// The level of one attempt: holds the instantiated level template. Built once per scene load
// by the population; each of the level's gas balloons stays in play with probability one half.

#include "engine/scene/Handle.h"
#include "game/level/LevelView.h"

namespace Brakvale {

class Level {
  public:
    // Instantiates the template of the current level description (registry CurLevelModel).
    Level();

    // Null once the scene that held the level is gone.
    LevelView* View() const { return view_.Get(); }

  private:
    engine::Handle<LevelView> view_;
};

}  // namespace Brakvale
