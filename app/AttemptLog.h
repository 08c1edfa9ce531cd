#pragma once
// The level attempts of a run, for the report's "attempts" list: one entry per GameStarted, in
// order, with its level, its result (the first of Win or Lose holds), the game seconds from
// GameStarted to that result (or to the end of the run), the waves that appeared, the shots by
// what they struck, the enemies killed by how, the enemies spawned and the townspeople killed.
//
// Shots: "enemy" and "enemyPart" count hits that arrived on a living enemy (body, part);
// "miss" counts those that arrived on an enemy already dead; "dynamite" and "gasBalloon" count
// shots fired at an explosive. A shot still in flight when the attempt ends is not counted.
// Kills: "head" (a head shot), "body" and "parts" (the last point of health lost to a body or
// a hand or leg shot), "blast" (an explosion).
//
// It listens on the buses and as the play observer, passing everything on to the observer it
// replaced (the run trace).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/Handle.h"
#include "game/core/PlayObserver.h"

namespace Brakvale {
class LevelsStepController;
class EnemyView;
class EnemyPartTarget;
}  // namespace Brakvale

namespace app {

struct Attempt {
    int level = 0;
    std::string result = "unfinished";  // "won", "lost" or "unfinished"
    double startedAt = 0;               // game time of GameStarted
    std::optional<double> endedAt;      // game time of the result
    int waves = 0;
    std::map<std::string, int> shots{
        {"enemy", 0}, {"enemyPart", 0}, {"dynamite", 0}, {"gasBalloon", 0}, {"miss", 0}};
    std::map<std::string, int> enemiesKilled{{"head", 0}, {"body", 0}, {"parts", 0}, {"blast", 0}};
    int enemiesSpawned = 0;
    int neutralsKilled = 0;

    bool Finished() const { return endedAt.has_value(); }
    // From GameStarted to the result, or to `now` while unfinished.
    double Seconds(double now) const { return (endedAt ? *endedAt : now) - startedAt; }
};

class AttemptLog final : public Brakvale::PlayObserver {
  public:
    AttemptLog() = default;
    ~AttemptLog() override;
    AttemptLog(const AttemptLog&) = delete;
    AttemptLog& operator=(const AttemptLog&) = delete;

    void Attach();
    void Detach();

    const std::vector<Attempt>& attempts() const { return attempts_; }
    // True once a restart has been asked for after the last attempt began.
    bool restartAsked() const { return restartAsked_; }
    // Seconds a finished attempt still plays before a run limited to it ends.
    static constexpr double kAfterResultSeconds = 10.0;
    // Whether a run limited to `levels` attempts is over at `now`: the last of them has its
    // result and kAfterResultSeconds have passed, or a restart would begin one more.
    bool RunIsOver(int levels, double now) const;
    // JSON array of the attempts, `now` closing the unfinished one.
    std::string ToJson(double now) const;

    void EventRaised(std::string_view name, std::span<const Brakvale::TraceArg> args) override;
    void EnemySpawned(const Brakvale::SpawnRecord& spawn) override;
    void ShotFired(const Brakvale::ShotRecord& shot) override;
    void NeutralAttacked(const Brakvale::AttackRecord& attack) override;

  private:
    void GameStarted();
    void Win();
    void Lose();
    void Restart();
    void NeutralKilled(std::shared_ptr<Brakvale::Neutral>);
    void EnemyKilled();
    void HitEnemyPart(engine::Handle<Brakvale::EnemyView> view,
                      engine::Handle<Brakvale::EnemyPartTarget> part, Brakvale::Vec3);
    void HitEnemyTors(engine::Handle<Brakvale::EnemyView> view);
    void Finish(const char* result);
    void ReadWaves();
    Attempt* Current() { return attempts_.empty() ? nullptr : &attempts_.back(); }

    bool attached_ = false;
    Brakvale::PlayObserver* previous_ = nullptr;
    std::vector<Attempt> attempts_;
    bool restartAsked_ = false;
    engine::Handle<Brakvale::LevelsStepController> sequencer_;
    // Enemies known alive, to tell which one a death was.
    std::set<const Brakvale::EnemyView*> alive_;
    // The hit being delivered in this frame: who, and how it would kill.
    const Brakvale::EnemyView* hitView_ = nullptr;
    const char* hitKind_ = nullptr;
    std::uint64_t hitFrame_ = 0;
};

}  // namespace app
