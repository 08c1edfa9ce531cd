#pragma once
// The play screen: the start hint (faded away after three seconds), the boss countdown and the
// counter of killed townspeople with their portraits. The level is lost here: at the eighth
// death, or when the countdown runs out, it raises Lose and asks for the lose screen. Once the
// level has been won it raises neither (deaths are still counted and shown), so an attempt
// keeps its first outcome. The count and the countdown's routine are kept at run time, not in
// the scene.

#include <cstdint>
#include <memory>

#include "engine/scene/Component.h"
#include "engine/time/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace Brakvale {

class Neutral;

class MainScreen : public engine::ComponentOf<MainScreen> {
  public:
    static constexpr const char* kTypeName = "MainScreen";
    // Deaths that lose the level; as many townspeople as a level spawns.
    static constexpr std::int32_t kDeathLimit = 8;
    // The countdown's first value; it steps once per second.
    static constexpr std::int32_t kCountdownSteps = 20;
    static constexpr double kHintSeconds = 3.0;
    static constexpr float kTweenSeconds = 0.3f;
    // Between the countdown's Lose and its request for the lose screen.
    static constexpr double kLoseScreenDelay = 1.0;

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::Text> hintLbl;
    // Hidden by a zero scale while no countdown shows.
    engine::Handle<engine::Text> timerLbl;
    // Parent of the portraits, laid out left to right in rows.
    engine::Handle<engine::RectTransform> deathAvatarsPanel;
    engine::Handle<engine::Text> neutralsCountLbl;

    std::int32_t killedNeutrals = 0;
    // The countdown started last.
    engine::RoutineHandle bossTimerCoroutine;

    void Reflect(engine::Fields& f) override;

    // The counter's text: "3/8".
    static std::string CountText(std::int32_t killed);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void StartBossTimer();
    void StopBossTimer();
    void NeutralKilled(std::shared_ptr<Neutral> curNeutral);
    void LevelWon();
    // Lose, then ShowLoseScreen; nothing once the level is won.
    void LoseLevel();
    void AddPortrait(const std::string& sprite);
    engine::Routine HideStartLevelHintLbl();
    engine::Routine TimerCoroutine(int countdown);

    bool won_ = false;
    // The countdown held in bossTimerCoroutine (numbered from the start of the screen) has run
    // out and raised Lose: a boss killed in its last second must not cancel the lose screen,
    // or the lost level would never end.
    int countdownsStarted_ = 0;
    bool heldCountdownRanOut_ = false;
};

}  // namespace Brakvale
