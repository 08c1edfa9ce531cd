#pragma once
// One observer of play, for watching a run from outside: it hears every named bus event raise
// (with its arguments made readable: actor ids, enum names, points), every enemy put into
// play and every shot fired. The game only reports; who listens (the run trace, a test) is not
// its business. At most one observer at a time; none by default, and then reporting costs a
// pointer test.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "engine/scene/Handle.h"
#include "game/core/Types.h"
#include "game/enemies/EnemyType.h"
#include "game/hero/FireTargetType.h"

namespace Brakvale {

class EnemyView;
class EnemyPartTarget;
class Neutral;

// A readable argument value: nothing (a gone or unknown actor), a whole number (an id, a level
// index), a name (an enum value) or a point.
using TraceValue = std::variant<std::monostate, std::int64_t, std::string, Vec3>;

struct TraceArg {
    const char* key;
    TraceValue value;
};

struct SpawnRecord {
    std::optional<int> enemy;  // id in creation order within the attempt
    EnemyType enemyType = EnemyType::normal;
    std::optional<int> point;  // index of the spawn point, when the sequencer placed it
};

// How an enemy seized a townsperson: carried off, struck with a club, eaten by the boss.
enum class AttackKind { grab, strike, eat };

struct AttackRecord {
    std::optional<int> enemy;
    EnemyType enemyType = EnemyType::normal;  // the type the enemy was built as
    std::optional<int> neutral;
    AttackKind kind = AttackKind::grab;
    Vec3 point{};  // where the townsperson stood when seized
};

struct ShotRecord {
    FireTargetType target = FireTargetType::enemy;
    std::optional<int> enemy;           // kinds enemy, enemyPart, dynamite
    std::optional<EnemyPartType> part;  // kind enemyPart
};

class PlayObserver {
  public:
    virtual ~PlayObserver() = default;
    // `name` is "Bus.Event", e.g. "MainEventBus.Win"; called before the handlers run.
    virtual void EventRaised(std::string_view name, std::span<const TraceArg> args) = 0;
    virtual void EnemySpawned(const SpawnRecord& spawn) = 0;
    virtual void ShotFired(const ShotRecord& shot) = 0;
    // An enemy seizing a townsperson; a townsperson's death is owed to the last one before it.
    virtual void NeutralAttacked(const AttackRecord&) {}

    static PlayObserver* Current() { return current; }
    // Installs `observer` (null: none) and returns the one it replaces.
    static PlayObserver* Set(PlayObserver* observer);

  private:
    static PlayObserver* current;
};

// What the actors report. Each is a no-op without an observer.
class PlayReports {
  public:
    // An enemy placed and started; `spawnPoint` is the index into the level's enemy spawn
    // points when the sequencer chose one.
    static void EnemySpawned(const EnemyView* view, EnemyType type,
                             std::optional<int> spawnPoint = std::nullopt);
    static void ShotFired(FireTargetType target, const EnemyView* view,
                          const EnemyPartTarget* part);
    static void NeutralAttacked(const EnemyView* view, EnemyType builtType, const Neutral& neutral,
                                AttackKind kind);
};

// Readable forms of the bus events' argument types (used by Event::Raise).
TraceValue DescribeEventArg(std::int32_t v);
TraceValue DescribeEventArg(const Vec3& v);
TraceValue DescribeEventArg(const engine::Handle<EnemyView>& v);
TraceValue DescribeEventArg(const engine::Handle<EnemyPartTarget>& v);
TraceValue DescribeEventArg(const std::shared_ptr<Neutral>& v);
template <class T>
TraceValue DescribeEventArg(const T&) {
    return {};
}

const char* EnemyTypeName(EnemyType t);
const char* EnemyPartTypeName(EnemyPartType t);
const char* FireTargetTypeName(FireTargetType t);
const char* AttackKindName(AttackKind k);

}  // namespace Brakvale
