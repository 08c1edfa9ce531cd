/*
 * Builds one record per level attempt out of game events. GameStarted appends a record, and the
 * other handlers write into the last one, doing nothing for the record while there is none. Deaths
 * arrive without a name, so they are worked out by comparing the enemies known alive with the
 * game's registry and with the hit last delivered. Wave counts are not announced either; they are
 * copied from the level's controller at each point where they may have changed or are about to be
 * lost.
 */
#include "app/AttemptLog.h"

#include <nlohmann/json.hpp>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyView.h"
#include "game/level/LevelsStepController.h"

namespace app {

using Brakvale::EventSystem;
using Brakvale::GameData;

// The buses and the observer slot hold `this`, so it must be withdrawn before the object goes.
AttemptLog::~AttemptLog() {
    Detach();
}

void AttemptLog::Attach() {
    // A second pass would subscribe twice and could make this log its own `previous_`, so that
    // forwarding a call would never end.
    if (attached_) return;
    attached_ = true;
    auto& e = EventSystem::Instance();
    e.MainEvents().GameStarted.Subscribe(this, &AttemptLog::GameStarted);
    e.MainEvents().Win.Subscribe(this, &AttemptLog::Win);
    e.MainEvents().Lose.Subscribe(this, &AttemptLog::Lose);
    e.MainEvents().RestartGame.Subscribe(this, &AttemptLog::Restart);
    e.NeutralEvents().NeutralKilled.Subscribe(this, &AttemptLog::NeutralKilled);
    e.EnemyEvents().EnemyKilled.Subscribe(this, &AttemptLog::EnemyKilled);
    e.EnemyEvents().HitEnemyPart.Subscribe(this, &AttemptLog::HitEnemyPart);
    e.EnemyEvents().HitEnemyTors.Subscribe(this, &AttemptLog::HitEnemyTors);
    previous_ = Brakvale::PlayObserver::Set(this);
}

void AttemptLog::Detach() {
    if (!attached_) return;
    attached_ = false;
    // Picks up waves that appeared since the last event.
    ReadWaves();
    auto& e = EventSystem::Instance();
    e.MainEvents().GameStarted.Unsubscribe(this, &AttemptLog::GameStarted);
    e.MainEvents().Win.Unsubscribe(this, &AttemptLog::Win);
    e.MainEvents().Lose.Unsubscribe(this, &AttemptLog::Lose);
    e.MainEvents().RestartGame.Unsubscribe(this, &AttemptLog::Restart);
    e.NeutralEvents().NeutralKilled.Unsubscribe(this, &AttemptLog::NeutralKilled);
    e.EnemyEvents().EnemyKilled.Unsubscribe(this, &AttemptLog::EnemyKilled);
    e.EnemyEvents().HitEnemyPart.Unsubscribe(this, &AttemptLog::HitEnemyPart);
    e.EnemyEvents().HitEnemyTors.Unsubscribe(this, &AttemptLog::HitEnemyTors);
    // Puts the old observer back only while this log is still the current one, so that an observer
    // set later is not displaced.
    if (Brakvale::PlayObserver::Current() == this) Brakvale::PlayObserver::Set(previous_);
    previous_ = nullptr;
}

void AttemptLog::EventRaised(std::string_view name, std::span<const Brakvale::TraceArg> args) {
    if (previous_) previous_->EventRaised(name, args);
}

void AttemptLog::EnemySpawned(const Brakvale::SpawnRecord& spawn) {
    // An enemy spawned before the first GameStarted is not counted. The scan below takes in the
    // whole registry; alive_ is a set, so repeats change nothing.
    if (Attempt* a = Current()) ++a->enemiesSpawned;
    // The new enemy is registered by now.
    if (const auto& views = GameData::Instance().EnemyViews())
        for (auto& [view, enemy] : *views) alive_.insert(view);
    ReadWaves();
    if (previous_) previous_->EnemySpawned(spawn);
}

void AttemptLog::ShotFired(const Brakvale::ShotRecord& shot) {
    // Only shots at explosives are counted when fired. Those at enemies are counted on arrival by
    // the hit handlers, and counting them here too would double them.
    Attempt* a = Current();
    if (a && (shot.target == Brakvale::FireTargetType::dynamite ||
              shot.target == Brakvale::FireTargetType::gasBalloon))
        ++a->shots[Brakvale::FireTargetTypeName(shot.target)];
    if (previous_) previous_->ShotFired(shot);
}

void AttemptLog::NeutralAttacked(const Brakvale::AttackRecord& attack) {
    if (previous_) previous_->NeutralAttacked(attack);
}

void AttemptLog::GameStarted() {
    // Runs before the new record is added, while Current() is still the previous attempt and
    // sequencer_ still its controller.
    ReadWaves();
    Attempt a;
    a.level = GameData::Instance().LevelIndex();
    a.startedAt = engine::Time::Now();
    // May move the records in memory, so a pointer from Current() must not be kept across this
    // call.
    attempts_.push_back(a);
    restartAsked_ = false;
    // Views left from the previous attempt would be missing from the new registry and be counted
    // as blast deaths.
    alive_.clear();
    hitView_ = nullptr;
    // Only root objects are searched and the first controller found is used. With none, the
    // attempt's wave count stays 0.
    sequencer_ = nullptr;
    for (auto& root : engine::SceneManager::Instance().Roots()) {
        if (auto* s = root->GetComponent<Brakvale::LevelsStepController>()) {
            sequencer_ = engine::HandleTo(s);
            break;
        }
    }
}

void AttemptLog::Finish(const char* result) {
    Attempt* a = Current();
    // The first result holds: a Lose at 41 s after a Win at 40 s leaves "won" and 40. Just the
    // result and end time are frozen; the counters go on until the next GameStarted.
    if (!a || a->Finished()) return;
    a->result = result;
    a->endedAt = engine::Time::Now();
    ReadWaves();
}

void AttemptLog::Win() {
    Finish("won");
}
void AttemptLog::Lose() {
    Finish("lost");
}

void AttemptLog::Restart() {
    // Read now, before a reload can take the controller away. The flag set below lasts until the
    // next GameStarted.
    ReadWaves();
    restartAsked_ = true;
}

void AttemptLog::ReadWaves() {
    Attempt* a = Current();
    // Copies a running total instead of adding to it, so extra calls do no harm. With no
    // controller the last value read is kept.
    if (a && sequencer_) a->waves = sequencer_->wavesSpawned;
}

void AttemptLog::NeutralKilled(std::shared_ptr<Brakvale::Neutral>) {
    if (Attempt* a = Current()) ++a->neutralsKilled;
}

void AttemptLog::HitEnemyPart(engine::Handle<Brakvale::EnemyView> view,
                              engine::Handle<Brakvale::EnemyPartTarget> part, Brakvale::Vec3) {
    Attempt* a = Current();
    if (!a) return;
    const auto& views = GameData::Instance().EnemyViews();
    // Being in the registry is what counts as living; a hit on a view that has left it is a miss.
    bool living = view && views && views->count(view.Get());
    ++a->shots[living ? "enemyPart" : "miss"];
    // Kept for EnemyKilled, which uses it to tell this hit's victim from a blast's.
    hitView_ = view.Get();
    hitKind_ = part && part->partType == Brakvale::EnemyPartType::head ? "head" : "parts";
    hitFrame_ = engine::Time::FrameCount();
}

void AttemptLog::HitEnemyTors(engine::Handle<Brakvale::EnemyView> view) {
    Attempt* a = Current();
    if (!a) return;
    const auto& views = GameData::Instance().EnemyViews();
    bool living = view && views && views->count(view.Get());
    ++a->shots[living ? "enemy" : "miss"];
    hitView_ = view.Get();
    // A hit on the torso replaces whatever hit was remembered before, including one from the same
    // frame.
    hitKind_ = "body";
    hitFrame_ = engine::Time::FrameCount();
}

// EnemyKilled names nobody: the dead are the enemies known alive that have left the registry.
// One raised by a hit in delivery names that hit's enemy; every other death is a blast's.
void AttemptLog::EnemyKilled() {
    Attempt* a = Current();
    const auto& views = GameData::Instance().EnemyViews();
    if (!a || !views) return;
    // One event may account for several deaths. Each enemy found dead is erased, so a further
    // EnemyKilled does not count it again.
    for (auto it = alive_.begin(); it != alive_.end();) {
        if (views->count(*it)) {
            ++it;
            continue;
        }
        // Both enemy and frame must match. If A was hit in the head in frame 120 and A and B are
        // gone in that frame, A counts as "head" and B as "blast"; by frame 121 the hit no longer
        // applies.
        bool byHit = *it == hitView_ && hitFrame_ == engine::Time::FrameCount();
        ++a->enemiesKilled[byHit ? hitKind_ : "blast"];
        it = alive_.erase(it);
    }
    ReadWaves();
}

bool AttemptLog::RunIsOver(int levels, double now) const {
    // `levels` must be at least 1, because back() below needs an attempt to exist.
    if (static_cast<int>(attempts_.size()) < levels) return false;
    if (static_cast<int>(attempts_.size()) > levels) return true;
    const Attempt& last = attempts_.back();
    // With `levels` 2 and the second attempt ended at 50 s, the run is over from 60 s, or at once
    // if a restart is asked for. The small margin absorbs rounding in the summed clock.
    return restartAsked_ || (last.Finished() && now >= *last.endedAt + kAfterResultSeconds - 1e-9);
}

// Gives "[]" when no attempt began. An unfinished attempt is timed up to `now`.
std::string AttemptLog::ToJson(double now) const {
    nlohmann::json list = nlohmann::json::array();
    for (const Attempt& a : attempts_) {
        list.push_back({{"level", a.level},
                        {"result", a.result},
                        {"seconds", a.Seconds(now)},
                        {"waves", a.waves},
                        {"shots", a.shots},
                        {"enemiesKilled", a.enemiesKilled},
                        {"enemiesSpawned", a.enemiesSpawned},
                        {"neutralsKilled", a.neutralsKilled}});
    }
    return list.dump();
}

}  // namespace app
