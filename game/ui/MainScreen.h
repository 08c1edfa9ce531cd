#pragma once
// The play screen: start hint, boss countdown, killed-townspeople counter and portraits.
// The count and the countdown's routine are kept at run time, not in the scene.

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/time/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace Brakvale {

class MainScreen : public engine::ComponentOf<MainScreen> {
  public:
    static constexpr const char* kTypeName = "MainScreen";

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::Text> hintLbl;
    // Hidden by a zero scale while no countdown shows.
    engine::Handle<engine::Text> timerLbl;
    // Parent of the portraits.
    engine::Handle<engine::RectTransform> deathAvatarsPanel;
    engine::Handle<engine::Text> neutralsCountLbl;

    std::int32_t killedNeutrals = 0;
    engine::RoutineHandle bossTimerCoroutine;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
