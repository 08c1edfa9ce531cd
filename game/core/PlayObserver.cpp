/*
 * Turns game happenings into plain records and trace values for an optional observer. Game code
 * calls the PlayReports functions; each looks up the current observer, returns at once if there is
 * none, and otherwise swaps object pointers for ids before passing the report on. The
 * DescribeEventArg overloads do the same swap for the argument types the event buses use. The name
 * functions at the end supply the text for enum values.
 */
#include "game/core/PlayObserver.h"

#include "engine/scene/Transform.h"
#include "game/core/ActorIds.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyView.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralView.h"

namespace Brakvale {
namespace {

// The id of a view even while its object is being destroyed (the weak handle still holds it).
std::optional<int> IdOf(const engine::Handle<EnemyView>& h) {
    auto p = h.Weak().lock();
    if (!p) return std::nullopt;
    return ActorIds::EnemyId(p.get());
}

// Keeps a missing id apart from a real one: no id gives an empty value, while id 0 gives the
// integer 0.
TraceValue FromId(std::optional<int> id) {
    if (!id) return {};
    return std::int64_t{*id};
}

}  // namespace

PlayObserver* PlayObserver::current = nullptr;

// Returns the observer that was set before, so a caller can install its own and later put the old
// one back. Only the raw pointer is kept, so the observer must stay alive until it is replaced;
// null switches reporting off.
PlayObserver* PlayObserver::Set(PlayObserver* observer) {
    PlayObserver* previous = current;
    current = observer;
    return previous;
}

void PlayReports::EnemySpawned(const EnemyView* view, EnemyType type,
                               std::optional<int> spawnPoint) {
    PlayObserver* o = PlayObserver::Current();
    if (!o) return;
    o->EnemySpawned({ActorIds::EnemyId(view), type, spawnPoint});
}

void PlayReports::ShotFired(FireTargetType target, const EnemyView* view,
                            const EnemyPartTarget* part) {
    PlayObserver* o = PlayObserver::Current();
    if (!o) return;
    ShotRecord r;
    r.target = target;
    // A shot may have no enemy or no part, for instance at dynamite, and the matching field then
    // stays at its default.
    if (view) r.enemy = ActorIds::EnemyId(view);
    if (part) r.part = part->partType;
    o->ShotFired(r);
}

void PlayReports::NeutralAttacked(const EnemyView* view, EnemyType builtType,
                                  const Neutral& neutral, AttackKind kind) {
    PlayObserver* o = PlayObserver::Current();
    if (!o) return;
    AttackRecord r;
    if (view) r.enemy = ActorIds::EnemyId(view);
    // The type arrives as its own argument, so the record has it even when the view is null.
    r.enemyType = builtType;
    r.neutral = ActorIds::NeutralId(&neutral);
    r.kind = kind;
    // Without a view there is no position to read, and the point keeps its default.
    if (const NeutralView* nv = neutral.View()) r.point = nv->transform().position();
    o->NeutralAttacked(r);
}

TraceValue DescribeEventArg(std::int32_t v) {
    return std::int64_t{v};
}
TraceValue DescribeEventArg(const Vec3& v) {
    return v;
}
TraceValue DescribeEventArg(const engine::Handle<EnemyView>& v) {
    return FromId(IdOf(v));
}
TraceValue DescribeEventArg(const engine::Handle<EnemyPartTarget>& v) {
    // The locked pointer keeps the part alive while its type is read; a part that is already gone
    // gives an empty value.
    auto p = v.Weak().lock();
    if (!p) return {};
    return std::string(EnemyPartTypeName(p->partType));
}
TraceValue DescribeEventArg(const std::shared_ptr<Neutral>& v) {
    if (!v) return {};
    return FromId(ActorIds::NeutralId(v.get()));
}

// The switch has no default case, so compilers can warn when a new enumerator is not handled.
const char* EnemyTypeName(EnemyType t) {
    switch (t) {
        case EnemyType::normal:
            return "normal";
        case EnemyType::withClub:
            return "withClub";
        case EnemyType::fire:
            return "fire";
        case EnemyType::boss:
            return "boss";
    }
    // Reached only by a value that matches none of the cases, such as an out-of-range integer cast
    // to the enum. The other name functions end the same way.
    return "unknown";
}

const char* EnemyPartTypeName(EnemyPartType t) {
    switch (t) {
        case EnemyPartType::head:
            return "head";
        case EnemyPartType::hand:
            return "hand";
        case EnemyPartType::leg:
            return "leg";
    }
    return "unknown";
}

const char* FireTargetTypeName(FireTargetType t) {
    switch (t) {
        case FireTargetType::enemy:
            return "enemy";
        case FireTargetType::enemyPart:
            return "enemyPart";
        case FireTargetType::dynamite:
            return "dynamite";
        case FireTargetType::gasBalloon:
            return "gasBalloon";
    }
    return "unknown";
}

const char* AttackKindName(AttackKind k) {
    switch (k) {
        case AttackKind::grab:
            return "grab";
        case AttackKind::strike:
            return "strike";
        case AttackKind::eat:
            return "eat";
    }
    return "unknown";
}

}  // namespace Brakvale
