/*
 * Plays the celebration between Win and the win screen. The Win handler only starts a routine,
 * which first stops and turns the townspeople, then runs the timed marker cycles and last raises
 * ShowWinScreen. The registry is read afresh for each pass, so every cycle works on those listed
 * at that moment.
 */
#include "game/level/LevelCompleteActions.h"

#include <memory>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TransformTweens.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralModel.h"
#include "game/neutrals/NeutralView.h"

namespace Brakvale {

namespace {

// The living townspeople as the registry lists them now (none before the first start-up).
GameData::NeutralList Survivors() {
    const auto& all = GameData::Instance().AllNeutrals();
    // Returned by value, so the caller's loop keeps its townspeople alive and is untouched by
    // changes to the registry.
    return all ? *all : GameData::NeutralList{};
}

}  // namespace

void LevelCompleteActions::OnEnable() {
    EventSystem::Instance().MainEvents().Win.Subscribe(this, &LevelCompleteActions::WinActions);
}

void LevelCompleteActions::OnDisable() {
    EventSystem::Instance().MainEvents().Win.Unsubscribe(this, &LevelCompleteActions::WinActions);
}

void LevelCompleteActions::WinActions() {
    StartRoutine(WinCoroutine());
}

engine::Routine LevelCompleteActions::WinCoroutine() {
    for (const auto& neutral : Survivors()) {
        NeutralView* view = neutral ? neutral->View() : nullptr;
        // Its view went with the boss that held it: nothing left to stop or turn.
        if (!view) continue;
        // Stopped before the turn, so that the walking logic no longer competes with the tween for
        // the view's rotation.
        neutral->StopBehaviour();
        engine::RotateTo(view->transform(), engine::Vec3{0, kFacingYaw, 0}, kTurnSeconds);
        if (NeutralModel* model = view->model.Get())
            if (engine::Animator* anim = model->anim.Get()) anim->SetTrigger("Dance");
    }

    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // Remembers this cycle's picks: the draw is random, so the markers to hide cannot be
        // worked out again after the wait.
        std::vector<engine::Handle<engine::GameObject>> shown;
        for (const auto& neutral : Survivors()) {
            NeutralView* view = neutral ? neutral->View() : nullptr;
            if (!view || view->happyEmojis.empty()) continue;
            // The upper bound is left out of the draw: three markers give 0, 1 or 2. The empty
            // list was skipped above.
            int pick = engine::Random::Range(0, static_cast<int>(view->happyEmojis.size()));
            const auto& marker = view->happyEmojis[static_cast<std::size_t>(pick)];
            if (auto* go = marker.Get()) go->SetActive(true);
            shown.push_back(marker);
        }
        co_await engine::WaitForSeconds(kCycleSeconds);
        for (const auto& marker : shown)
            if (auto* go = marker.Get()) go->SetActive(false);
    }

    EventSystem::Instance().UiEvents().ShowWinScreen.Raise();
}

}  // namespace Brakvale
