/*
 * Runs the play screen from events: enabling it resets the attempt's state and subscribes,
 * disabling it unsubscribes. A kill raises the count, adds a portrait and may end the level
 * through LoseLevel, while StartBossTimer starts a routine that ends it by itself when time is up.
 * Both ways to lose check won_, which the Win event sets. The countdown's number and
 * heldCountdownRanOut_ let StopBossTimer tell a countdown that can still be cancelled from one
 * that has already lost the level.
 */
#include "game/ui/MainScreen.h"

#include <algorithm>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/UITweens.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/core/PrefabsSO.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralModel.h"
#include "game/neutrals/NeutralView.h"
#include "game/ui/NeutralAvatar.h"

namespace Brakvale {

namespace {

constexpr float kPortraitGap = 6.0f;

// Places the portrait with index `i` in the panel: a row from the top left, wrapping to the
// next row when the panel is full (a ninth death during the fade-out still finds a place).
void PlaceInPanel(engine::RectTransform& portrait, const engine::RectTransform& panel,
                  std::size_t i) {
    engine::Vec3 size = portrait.rectSize();
    float stepX = size.x + kPortraitGap;
    float stepY = size.y + kPortraitGap;
    // The gap is added to the panel's width because the last tile in a row needs none after it.
    // With tiles 50 wide and a panel of 218, (218 + 6) / 56 gives 4 per row, where 218 / 56 would
    // give 3. The minimum of 1 keeps the modulo and division below from dividing by zero in a
    // panel narrower than one tile.
    std::size_t perRow =
        stepX > 0 ? std::max<std::size_t>(
                        1, static_cast<std::size_t>((panel.rectSize().x + kPortraitGap) / stepX))
                  : 1;
    // Anchors and pivot sit at the top left, so x grows to the right and rows go down with
    // negative y. With 4 per row, index 5 lands in column 1 of row 1.
    portrait.anchorMin = portrait.anchorMax = portrait.pivot = {0, 1, 0};
    portrait.anchoredPosition = {static_cast<float>(i % perRow) * stepX,
                                 -static_cast<float>(i / perRow) * stepY, 0};
}

}  // namespace

void MainScreen::Reflect(engine::Fields& f) {
    f.Ref("canvasGroup", canvasGroup);
    f.Ref("hintLbl", hintLbl);
    f.Ref("timerLbl", timerLbl);
    f.Ref("deathAvatarsPanel", deathAvatarsPanel);
    f.Ref("neutralsCountLbl", neutralsCountLbl);
}

std::string MainScreen::CountText(std::int32_t killed) {
    return std::to_string(killed) + "/" + std::to_string(kDeathLimit);
}

void MainScreen::OnEnable() {
    StartRoutine(HideStartLevelHintLbl());
    if (auto* timer = timerLbl.Get()) timer->transform().SetLocalScale({0, 0, 0});
    if (auto* count = neutralsCountLbl.Get()) count->text = CountText(0);
    killedNeutrals = 0;
    won_ = false;
    heldCountdownRanOut_ = false;
    auto& events = EventSystem::Instance();
    events.UiEvents().StartBossTimer.Subscribe(this, &MainScreen::StartBossTimer);
    events.UiEvents().StopBossTimer.Subscribe(this, &MainScreen::StopBossTimer);
    events.NeutralEvents().NeutralKilled.Subscribe(this, &MainScreen::NeutralKilled);
    events.MainEvents().Win.Subscribe(this, &MainScreen::LevelWon);
}

void MainScreen::OnDisable() {
    // Mirrors the subscriptions in OnEnable one for one; an event added there needs its removal
    // here.
    auto& events = EventSystem::Instance();
    events.UiEvents().StartBossTimer.Unsubscribe(this, &MainScreen::StartBossTimer);
    events.UiEvents().StopBossTimer.Unsubscribe(this, &MainScreen::StopBossTimer);
    events.NeutralEvents().NeutralKilled.Unsubscribe(this, &MainScreen::NeutralKilled);
    events.MainEvents().Win.Unsubscribe(this, &MainScreen::LevelWon);
}

engine::Routine MainScreen::HideStartLevelHintLbl() {
    co_await engine::WaitForSeconds(kHintSeconds);
    engine::Text* hint = hintLbl.Get();
    if (!hint) co_return;
    // The callback holds a handle and looks the label up again, as it may be destroyed during the
    // fade.
    engine::FadeTo(*hint, 0.0f, kTweenSeconds).OnComplete([h = hintLbl] {
        if (auto* label = h.Get()) label->gameObject().SetActive(false);
    });
}

void MainScreen::StartBossTimer() {
    if (auto* timer = timerLbl.Get()) engine::ScaleTo(timer->transform(), 1.0f, kTweenSeconds);
    heldCountdownRanOut_ = false;
    // The number is raised before the routine starts, so the newest countdown is the one whose
    // number equals countdownsStarted_.
    bossTimerCoroutine = StartRoutine(TimerCoroutine(++countdownsStarted_));
}

// Waits 0.5 s, then takes 20 steps of 0.35 + 0.65 s, so Lose comes about 20.5 s after the start.
// The first number written is 19 and the last is 0; the label's text before that is not set here.
engine::Routine MainScreen::TimerCoroutine(int countdown) {
    std::int32_t remaining = kCountdownSteps;
    co_await engine::WaitForSeconds(0.5);
    for (std::int32_t step = 0; step < kCountdownSteps; ++step) {
        if (auto* timer = timerLbl.Get()) engine::ScaleTo(timer->transform(), 0.5f, kTweenSeconds);
        co_await engine::WaitForSeconds(0.35);
        --remaining;
        if (auto* timer = timerLbl.Get()) {
            timer->text = std::to_string(remaining);
            engine::ScaleTo(timer->transform(), 1.0f, kTweenSeconds);
        }
        co_await engine::WaitForSeconds(0.65);
    }
    if (auto* timer = timerLbl.Get()) engine::ScaleTo(timer->transform(), 0.0f, kTweenSeconds);
    // Checked only once the steps are over: after a win the label still shrinks away, but nothing
    // is raised.
    if (won_) co_return;
    // Set before Lose is raised, so a handler that stops the timer in response already finds it.
    // An older countdown has a lower number and leaves the flag alone.
    if (countdown == countdownsStarted_) heldCountdownRanOut_ = true;
    EventSystem::Instance().MainEvents().Lose.Raise();
    co_await engine::WaitForSeconds(kLoseScreenDelay);
    EventSystem::Instance().UiEvents().ShowLoseScreen.Raise();
}

void MainScreen::StopBossTimer() {
    // Once the held countdown has run out, its routine is left to finish the wait before
    // ShowLoseScreen; only the label is hidden.
    if (bossTimerCoroutine && !heldCountdownRanOut_) StopRoutine(bossTimerCoroutine);
    if (auto* timer = timerLbl.Get()) engine::ScaleTo(timer->transform(), 0.0f, kTweenSeconds);
}

void MainScreen::NeutralKilled(std::shared_ptr<Neutral> curNeutral) {
    ++killedNeutrals;
    std::string sprite;
    // A null townsperson or a destroyed view still counts as a death; its portrait gets an empty
    // sprite name.
    if (curNeutral) {
        if (NeutralView* view = curNeutral->View())
            if (NeutralModel* model = view->model.Get()) sprite = model->avatar;
    }
    AddPortrait(sprite);
    if (auto* count = neutralsCountLbl.Get()) count->text = CountText(killedNeutrals);
    if (killedNeutrals >= kDeathLimit) LoseLevel();
}

void MainScreen::AddPortrait(const std::string& sprite) {
    engine::RectTransform* panel = deathAvatarsPanel.Get();
    const auto& prefabs = GameData::Instance().Prefabs();
    if (!panel || !prefabs || !prefabs->neutralAvatarPrefab) return;
    // Read before the new tile joins the panel, so the first portrait gets index 0. Every other
    // child of the panel would take up a place too.
    std::size_t index = panel->transform().childCount();
    NeutralAvatar* avatar = engine::Instantiate(prefabs->neutralAvatarPrefab, &panel->transform());
    if (!avatar) return;
    if (auto* rect = avatar->GetComponent<engine::RectTransform>())
        PlaceInPanel(*rect, *panel, index);
    if (auto* image = avatar->neutralImage.Get()) image->sprite = sprite;
}

void MainScreen::LevelWon() {
    won_ = true;
}

// Asks for the lose screen at once, whereas the countdown waits kLoseScreenDelay first.
void MainScreen::LoseLevel() {
    if (won_) return;
    auto& events = EventSystem::Instance();
    events.MainEvents().Lose.Raise();
    events.UiEvents().ShowLoseScreen.Raise();
}

}  // namespace Brakvale
