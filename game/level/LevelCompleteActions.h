#pragma once
// The townspeople's celebration of a won level: on Win the surviving townspeople stop, turn to
// face world yaw 270, dance and show a happy marker above their heads in three cycles of two
// seconds; then the win screen is asked for (ShowWinScreen), six seconds after Win. A
// townsperson whose view is already gone (a victim that left with its boss) is skipped. Placed
// once in the game scene; no fields.

#include "engine/scene/Component.h"
#include "engine/time/Routine.h"

namespace Brakvale {

class LevelCompleteActions : public engine::ComponentOf<LevelCompleteActions> {
  public:
    static constexpr const char* kTypeName = "LevelCompleteActions";
    static constexpr int kCycles = 3;
    static constexpr double kCycleSeconds = 2.0;
    static constexpr float kTurnSeconds = 0.3f;
    static constexpr float kFacingYaw = 270.0f;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void WinActions();
    engine::Routine WinCoroutine();
};

}  // namespace Brakvale
