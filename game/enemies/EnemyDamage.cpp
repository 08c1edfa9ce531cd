// Shots, blasts, death and the thrown ragdoll.

#include <algorithm>

#include "engine/mesh/MeshTweens.h"
#include "engine/scene/Scene.h"
#include "engine/time/DelayedTasks.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/UITweens.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/enemies/Enemy.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralView.h"

namespace Brakvale {

namespace {

constexpr std::int32_t kHitDamage = 1;
// Half of a boss's 6 health: two blasts kill it, or one blast and three hits.
constexpr std::int32_t kBlastDamageOnBoss = 3;
constexpr float kPartShrinkTime = 0.1f;
constexpr float kPartKick = 10.0f;
constexpr double kBrokenPartLifetime = 5.0;
constexpr double kPartHitEffectLifetime = 0.5;
constexpr double kBossHitReactionWait = 0.25;
constexpr float kHealthBarTime = 0.2f;
constexpr float kGreyOutTime = 0.3f;
constexpr double kCorpseLifetime = 3.0;
constexpr float kBlastImpulse = 150.0f;
constexpr double kRagDollSettleTime = 2.0;

void GreyOut(const std::vector<engine::Handle<engine::MeshRenderer>>& renderers) {
    for (const auto& r : renderers)
        if (r) engine::ColorTo(*r, engine::Color::Grey(), kGreyOutTime);
}

void FillHealthBar(const engine::Handle<engine::Image>& bar, float fill) {
    if (bar) engine::FillAmountTo(*bar, fill, kHealthBarTime);
}

// The ragdoll takes the place, part by part, of the body as it was posed when thrown.
void PoseLike(engine::Transform& doll, engine::Transform& body) {
    // Pairs are found by name among the doll's direct children; one without a match keeps its own
    // pose. World position and rotation are copied, so the two roots need not coincide.
    for (const auto& child : doll.Children()) {
        engine::Transform* match = body.Find(child->name);
        if (!match) continue;
        child->transform().SetPositionAndRotation(match->position(), match->rotation());
    }
}

}  // namespace

void Enemy::TorsHit(engine::Handle<EnemyView> curView) {
    // Hit events reach every subscribed enemy, so each drops those that name another view.
    if (!view_ || curView != view_) return;
    DecreaseHealth(kHitDamage);
}

void Enemy::PartHit(engine::Handle<EnemyView> curView, engine::Handle<EnemyPartTarget> curPart,
                    Vec3 hitPoint) {
    if (!view_ || curView != view_) return;
    // Any part of a boss, the head included, costs 1 health and stays whole.
    if (type == EnemyType::boss) {
        DecreaseHealth(kHitDamage);
        return;
    }
    EnemyPartTarget* part = curPart.Get();
    if (!part) return;
    // Off at once, so that the broken part can't be struck again while it shrinks.
    if (part->col) part->col->SetEnabled(false);
    engine::GameObject* broken = part->brokenPart.Get();
    engine::GameObject* effect = part->hitEffect.Get();
    // The broken piece and the effect leave the enemy's hierarchy but keep their place in the
    // world. The piece lives 5 s while a dead enemy's view goes after 3 s, so as a child it would
    // vanish early.
    if (broken) broken->transform().SetParent(nullptr, true);
    if (effect) {
        effect->transform().SetParent(nullptr, true);
        effect->SetActive(true);
    }
    engine::ScaleTo(part->transform(), 0.0f, kPartShrinkTime);
    if (broken) broken->SetActive(true);
    if (part->body) {
        // The direction has length 1. For a level hit the impulse is 10 up and 10 away, about 14
        // in all.
        Vec3 away = (part->transform().position() - hitPoint).Normalized();
        part->body->AddForce(Vec3::Up() * kPartKick + away * kPartKick, engine::ForceMode::Impulse);
    }
    if (broken) engine::Destroy(broken, kBrokenPartLifetime);
    if (effect) engine::Destroy(effect, kPartHitEffectLifetime);

    // A head hit kills whatever health is left; other parts take 1.
    if (part->partType == EnemyPartType::head)
        DeathAction(false);
    else
        DecreaseHealth(kHitDamage);
}

// Any loss of health passes through here. The dead flag keeps further hits from starting the death
// again, and health stops at 0: a boss at 2 hit by a blast reaches -1 and is set back. Only a
// surviving boss goes on to the hit reaction.
void Enemy::DecreaseHealth(std::int32_t amount) {
    health -= amount;
    EnemyModel* model = view_ ? view_->model.Get() : nullptr;
    if (health <= 0 && !dead) {
        health = 0;
        DeathAction(false);
        if (type == EnemyType::boss && model) FillHealthBar(model->healthBarBar, 0.0f);
        return;
    }
    if (type != EnemyType::boss || !model || !model->anim) return;

    engine::Handle<engine::Animator> anim = model->anim;
    // Taken before the trigger, since afterwards the animator may already be leaving this state.
    // The delayed task plays the same state from the same point, so an interrupted attack
    // animation carries on.
    const engine::AnimatorStateInfo before = anim->GetCurrentAnimatorStateInfo(0);
    anim->SetTrigger("BossHit");
    // The reaction resumes later; by then the boss (or the whole scene) may be gone, so it
    // holds only weak handles and does nothing without them. The bar shows the health of
    // that moment.
    std::weak_ptr<Enemy> weak = weak_from_this();
    engine::DelayedTasks::After(kBossHitReactionWait, [weak, anim, before] {
        auto self = weak.lock();
        engine::Animator* a = anim.Get();
        if (!self || !a) return;
        a->Play(before.shortNameHash, 0, before.normalizedTime);
        if (EnemyModel* m = self->view_ ? self->view_->model.Get() : nullptr)
            FillHealthBar(m->healthBarBar,
                          static_cast<float>(self->health) / static_cast<float>(self->startHealth));
    });
}

// Fire and claim are given up separately. An enemy killed on its way holds only the claim; one
// that joined a fire at a house claimed by another gives up its share and leaves hasAttacker set.
void Enemy::LeaveFire() {
    Building* b = targetBuilding.Get();
    if (!b) return;
    // The house goes on burning while another enemy still burns it.
    if (burningBuilding_ == targetBuilding) b->StopFire(ownFire_);
    ownFire_ = {};
    burningBuilding_ = nullptr;
    // Only this enemy's own claim is given up.
    if (claimedBuilding_ == targetBuilding) {
        b->hasAttacker = false;
        claimedBuilding_ = nullptr;
    }
}

void Enemy::ReleaseHeldNeutral() {
    if (!carryingNeutral || neutralReleased_) return;
    // A townsperson already gone from play (eaten, carried off, dead) has nothing to let go.
    NeutralView* nv = carryingNeutral->View();
    const auto& views = *GameData::Instance().NeutralViews();
    // The registry is asked as well as the view, because a view can outlast its townsperson's time
    // in play.
    if (!nv || !views.contains(nv)) return;
    neutralReleased_ = true;
    // Detached first: as a child, the townsperson would be destroyed along with the enemy's view 3
    // s later.
    nv->transform().SetParent(nullptr, true);
    carryingNeutral->ReleaseNeutral();
}

void Enemy::DeathAction(bool fromBlow) {
    // Set before anything else, so a hit arriving while the rest runs can't start another death
    // through DecreaseHealth.
    dead = true;
    grabPending_ = false;
    EnemyModel* model = view_ ? view_->model.Get() : nullptr;

    if (model && model->dynamite && model->dynamite->gameObject().activeSelf())
        model->dynamite->Blow(model->dynamite->transform().position());

    if (model) {
        // A blast hides the normal body and shows the ragdoll, so there the ragdoll's renderers
        // are the ones to grey.
        if (type == EnemyType::boss) {
            GreyOut(model->renderersToGray);
        } else if (fromBlow) {
            GreyOut(model->ragDollRenderersToGray);
        } else {
            GreyOut(model->renderersToGray);
            GreyOut(model->partsRenderersToGray);
        }
    }

    // The running attack must be stopped: the closing callback of a strike, for instance, would
    // switch the agent of the corpse back on.
    if (type == EnemyType::boss) {
        bossEatSeq.Kill();
        EventSystem::Instance().UiEvents().StopBossTimer.Raise();
    } else {
        grabSeq.Kill();
        // A boss that turned plain still ends its countdown.
        if (builtType == EnemyType::boss) EventSystem::Instance().UiEvents().StopBossTimer.Raise();
    }

    if (type == EnemyType::fire) LeaveFire();
    if (type != EnemyType::boss) ReleaseHeldNeutral();

    if (view_) {
        if (view_->col) view_->col->SetEnabled(false);
        if (view_->trigger) view_->trigger->gameObject().SetActive(false);
        if (type != EnemyType::boss && model) {
            for (const auto& part : model->parts)
                if (part && part->col) part->col->SetEnabled(false);
        }
        if (auto* agent = view_->agent.Get()) {
            agent->speed = 0.0f;
            agent->SetEnabled(false);
        }
        // Delayed, so the view still resolves below, where it is needed as the key for removal
        // from EnemyViews.
        engine::Destroy(&view_->gameObject(), kCorpseLifetime);
    }
    if (!fromBlow) Trigger("Die");

    GameData& data = GameData::Instance();
    // Keeps the enemy alive to the end of the method, even if the registries held the last
    // references.
    std::shared_ptr<Enemy> self = shared_from_this();
    std::erase(*data.AllEnemies(), self);
    if (EnemyView* v = view_.Get()) data.EnemyViews()->erase(v);
    // Raised last, so that handlers counting the remaining enemies no longer find this one.
    EventSystem::Instance().EnemyEvents().EnemyKilled.Raise();
}

void Enemy::BlowAction(Vec3 blowPoint) {
    if (type == EnemyType::boss) {
        DecreaseHealth(kBlastDamageOnBoss);
        return;
    }
    dead = true;
    EnemyView* v = view_.Get();
    EnemyModel* model = v ? v->model.Get() : nullptr;
    if (v) {
        if (v->agent) v->agent->SetEnabled(false);
        if (v->col) v->col->SetEnabled(false);
        if (v->triggerCol) v->triggerCol->SetEnabled(false);
    }
    if (model && model->ragDoll) {
        EnemyRagDoll& doll = *model->ragDoll;
        if (engine::GameObject* body = model->model.Get()) {
            // The pose is copied before the body is hidden and the doll switched on, so the doll
            // starts in the body's stance.
            PoseLike(doll.transform(), body->transform());
            body->SetActive(false);
        }
        doll.gameObject().SetActive(true);
        if (doll.body) {
            // Normalized, so the push is 150 whether the blast was 1 or 5 units away.
            Vec3 away = (v->transform().position() - blowPoint).Normalized();
            doll.body->AddForce(away * kBlastImpulse, engine::ForceMode::Impulse);
        }
        // Runs on the view: the doll settles for 2 s, then lies frozen until the view goes at 3 s.
        v->StartRoutine(DeactivateRagDoll(model->ragDoll));
    }
    DeathAction(true);
}

// Static and given its handle by value, so nothing in it depends on the enemy surviving the wait.
// The doll is looked up only afterwards, when it may be gone.
engine::Routine Enemy::DeactivateRagDoll(engine::Handle<EnemyRagDoll> curDoll) {
    co_await engine::WaitForSeconds(kRagDollSettleTime);
    EnemyRagDoll* doll = curDoll.Get();
    if (!doll) co_return;
    for (const auto& body : doll->allBodies) {
        if (!body) continue;
        body->isKinematic = true;
        body->useGravity = false;
        if (auto* col = body->GetComponent<engine::Collider>()) col->SetEnabled(false);
    }
}

}  // namespace Brakvale
