// Grabbing, striking, eating and burning: each attack is a timed sequence that keeps the
// enemy busy (`carrying`) until it ends.

#include "engine/scene/Scene.h"
#include "engine/tween/TransformTweens.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralModel.h"
#include "game/neutrals/NeutralView.h"

namespace Brakvale {

namespace {

constexpr float kTurnToNeutral = 0.2f;
constexpr float kTurnToBuilding = 0.3f;
constexpr float kRunSpeed = 5.0f;
// Serves both as the delay until a struck townsperson dies and as the time the enemy stands by, so
// the two end together.
constexpr float kStrikeDelay = 4.0f;
constexpr float kMealHold = 2.2f;
constexpr float kMealPause = 1.0f;
constexpr float kMealShrink = 2.0f;
constexpr float kFireInterval = 2.0f;

// Does nothing when the townsperson, its view, body or animator is gone, so sequence callbacks can
// call it without testing first.
void NeutralTrigger(const std::shared_ptr<Neutral>& n, const char* name) {
    NeutralView* v = n ? n->View() : nullptr;
    if (!v || !v->model) return;
    if (auto* anim = v->model->anim.Get()) anim->SetTrigger(name);
}

}  // namespace

// A grab has two stages. During the turn only grabPending_ is set; carrying follows once the
// victim hangs on the enemy and the run to the drop point begins. The victim must still have its
// view on entry.
void Enemy::GrabNeutral(const std::shared_ptr<Neutral>& curNeutral) {
    PlayReports::NeutralAttacked(view_.Get(), builtType, *curNeutral, AttackKind::grab);
    carryingNeutral = curNeutral;
    neutralReleased_ = false;
    grabPending_ = true;
    // Heading for its own position stops the enemy for the turn. The agent stays enabled, unlike
    // in HoldInPlace, because it is needed again for the run.
    SetDestination(view_->transform().position());
    curNeutral->SetGrabbed();

    // The callbacks hold the enemy weakly, so a running sequence doesn't keep it alive. The victim
    // is held strongly and can still be asked whether its view exists.
    std::weak_ptr<Enemy> weak = weak_from_this();
    grabSeq = engine::Tweens::Sequence();
    grabSeq.Append(TurnToward(curNeutral->View()->transform().position(), kTurnToNeutral))
        .AppendCallback([weak, curNeutral] {
            auto self = weak.lock();
            if (!self || !self->view_) return;
            // Cleared before the victim is checked, so that a failed grab doesn't block the next
            // one.
            self->grabPending_ = false;
            NeutralView* nv = curNeutral->View();
            if (!nv) {
                // The victim went away during the turn: the grab fails, wandering goes on.
                self->carryingNeutral = nullptr;
                return;
            }
            NeutralTrigger(curNeutral, "Grabbed");
            nv->transform().SetParent(&self->view_->transform(), true);
            self->view_->agent->speed = kRunSpeed;
            self->Trigger("Run");
            const auto& level = GameData::Instance().CurLevel();
            if (LevelView* lv = level ? level->View() : nullptr)
                self->SetDestination(lv->grabbedNeutralsDestPos->position());
            self->carrying = true;
        })
        .SetTarget(*view_);
}

// The strike and the meal keep the enemy standing on its victim until their sequence ends.
void Enemy::HoldInPlace(const std::shared_ptr<Neutral>& curNeutral, AttackKind kind) {
    PlayReports::NeutralAttacked(view_.Get(), builtType, *curNeutral, kind);
    // Busy from the first moment, before the turn, whereas a grab becomes busy only after it.
    carrying = true;
    carryingNeutral = curNeutral;
    neutralReleased_ = false;
    SetDestination(view_->transform().position());
    // Switched off after the destination is set. The last callback of the strike and of the meal
    // switches it on again.
    view_->agent->SetEnabled(false);
    curNeutral->SetGrabbed();
}

// The turn takes 0.2 s, then the victim's death is set 4 s ahead and the enemy waits those 4 s, so
// it walks again about 4.2 s after contact. If it dies sooner, DeathAction kills grabSeq and
// releases the victim.
void Enemy::HitNeutral(const std::shared_ptr<Neutral>& curNeutral) {
    HoldInPlace(curNeutral, AttackKind::strike);

    std::weak_ptr<Enemy> weak = weak_from_this();
    grabSeq = engine::Tweens::Sequence();
    grabSeq.Append(TurnToward(curNeutral->View()->transform().position(), kTurnToNeutral))
        .AppendCallback([weak, curNeutral] {
            auto self = weak.lock();
            if (!self) return;
            NeutralTrigger(curNeutral, "Defend");
            self->Trigger("Attack");
            curNeutral->DieAction(kStrikeDelay);
        })
        .AppendInterval(kStrikeDelay)
        .AppendCallback([weak] {
            auto self = weak.lock();
            if (!self || !self->view_) return;
            self->Trigger("Walk");
            self->view_->agent->SetEnabled(true);
            self->carrying = false;
        })
        .SetTarget(*view_);
}

// Timeline: 0.2 s turn, 2.2 s hold, the victim moves to the hand, 1 s pause, 2 s shrinking to
// nothing. The boss is free again after about 5.4 s.
void Enemy::HitAndEatNeutral(const std::shared_ptr<Neutral>& curNeutral) {
    HoldInPlace(curNeutral, AttackKind::eat);

    std::weak_ptr<Enemy> weak = weak_from_this();
    // Read up front because the turn and the shrink are both created while the sequence is being
    // put together, not when their turn comes.
    NeutralView* nv = curNeutral->View();
    bossEatSeq = engine::Tweens::Sequence();
    bossEatSeq.Append(TurnToward(nv->transform().position(), kTurnToNeutral))
        .AppendCallback([weak, curNeutral] {
            auto self = weak.lock();
            if (!self) return;
            NeutralTrigger(curNeutral, "Defend");
            self->Trigger("BossAttack");
        })
        .AppendInterval(kMealHold)
        .AppendCallback([weak, curNeutral] {
            auto self = weak.lock();
            NeutralView* v = curNeutral->View();
            if (!self || !self->view_ || !v) return;
            if (engine::Transform* hand = self->view_->model->bossHand.Get())
                v->transform().SetParent(hand, true);
        })
        .AppendInterval(kMealPause)
        .Append(engine::ScaleTo(nv->transform(), 0.0f, kMealShrink))
        .AppendCallback([weak, curNeutral] {
            auto self = weak.lock();
            if (!self || !self->view_) return;
            // Raised while the victim is still in AllNeutrals and NeutralViews, so handlers can
            // look it up there. The view pointer is the map's key, hence the entry goes before the
            // object is destroyed.
            EventSystem::Instance().NeutralEvents().NeutralKilled.Raise(curNeutral);
            GameData& data = GameData::Instance();
            std::erase(*data.AllNeutrals(), curNeutral);
            if (NeutralView* v = curNeutral->View()) {
                data.NeutralViews()->erase(v);
                engine::Destroy(&v->gameObject());
            }
            self->view_->agent->SetEnabled(true);
            self->Trigger("Walk");
            self->carrying = false;
        })
        .SetTarget(*view_);
}

void Enemy::FireBuilding(const engine::Handle<Building>& curBuilding) {
    Building* b = curBuilding.Get();
    // Leaves before carrying is set; otherwise the enemy would stay busy with no sequence to free
    // it.
    if (!b) return;
    carrying = true;
    // This turn runs beside grabSeq rather than in it, so the fire starts without waiting for it.
    TurnToward(b->transform().position(), kTurnToBuilding);
    Trigger("Attack");
    // A house burns with one routine: an enemy arriving at a burning house joins its fire
    // without starting a second one.
    ownFire_ = b->StartFire(kFireInterval);
    // Records which house ownFire_ belongs to. LeaveFire compares it with the target to know
    // whether there is a share in a fire to give up.
    burningBuilding_ = curBuilding;

    // Only windows not yet burning are waited for: with 5 windows and firedHoles at 2 that is 3 *
    // 2 = 6 s.
    const float wait = static_cast<float>(b->WindowCount() - b->firedHoles) * kFireInterval;
    std::weak_ptr<Enemy> weak = weak_from_this();
    grabSeq = engine::Tweens::Sequence();
    grabSeq.AppendInterval(wait)
        .AppendCallback([weak, curBuilding] {
            auto self = weak.lock();
            if (!self) return;
            Building* done = curBuilding.Get();
            // Burnt out only once the last window burns. With long frames the windows' waits
            // run late and the fire may still be taking the last one: it is left to finish
            // (and mark the house), and only an ended fire is left.
            if (done && done->firedHoles >= done->WindowCount()) done->fullFire = true;
            if (done && !done->IsBurning()) done->StopFire(self->ownFire_);
            self->burningBuilding_ = nullptr;
            self->ownFire_ = {};
            self->targetBuilding = nullptr;
            engine::Handle<Building> next = self->GetNearestBuilding();
            if (next) {
                self->SetDestination(next->attackPosition->position());
                self->targetBuilding = next;
            } else {
                self->type = EnemyType::withClub;
            }
            self->Trigger("Walk");
            self->carrying = false;
        })
        .SetTarget(*view_);
}

}  // namespace Brakvale
