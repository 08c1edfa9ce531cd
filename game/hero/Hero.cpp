/*
 * Turns pointer input into aiming and shots, driven by the main event bus. Each frame of a held
 * pointer turns the weapon and then either adds to the reload time or casts the sight ray. A hit
 * passes from CheckForEnemy to Fire, which records the target in a shared shot, and on to Arrive
 * when the bullet's tween completes. The target is settled at firing but the hit is delivered at
 * arrival, so scene objects are held by handle and looked up again. Bullets and hit effects are
 * borrowed from pools in GameData and returned after use.
 */
#include "game/hero/Hero.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/mesh/MeshTweens.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/time/DelayedTasks.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/core/PlayObserver.h"
#include "game/core/SpawnFactory.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyView.h"
#include "game/level/Dynamite.h"
#include "game/level/IExplosive.h"

namespace Brakvale {

// Shared by Fire and the tween callback, which keeps it alive during the flight. Which handles are
// filled depends on targetType; a gas balloon shot, for example, has neither enemy nor part.
struct Hero::ShotInFlight {
    engine::Handle<Bullet> curBullet;
    engine::Handle<engine::GameObject> curBulletHitEffect;
    FireTargetType targetType = FireTargetType::enemy;
    engine::Handle<EnemyView> curEnemyView;
    engine::Handle<EnemyPartTarget> curPart;
    Vec3 hitPoint{};
    // The explosive's component; read through IExplosive at arrival, if it is still there.
    engine::Handle<engine::Component> explosiveObject;
};

// Subscribing is a separate step because shared_from_this works only once a shared_ptr owns the
// object, which is not yet so in the constructor.
std::shared_ptr<Hero> Hero::Create() {
    std::shared_ptr<Hero> hero(new Hero());
    hero->Subscribe();
    return hero;
}

Hero::Hero() {
    fireDelay_ = kFireDelay;
    view_ = engine::HandleTo(SpawnFactory::GetView<HeroView>());
    enemiesMask_ = engine::Layers::GetMask({"Enemy"});
    // Looked up once here; without a fire camera the handle stays empty and ShakeCam does nothing.
    if (HeroView* v = view_.Get(); v && v->fireCam)
        fireCamPerlin_ = engine::HandleTo(v->fireCam->GetComponent<engine::CameraNoise>());
}

// DeInit must mirror this list, so an event added here has to be removed there too. Win and Lose
// share one handler.
void Hero::Subscribe() {
    auto self = shared_from_this();
    auto& main = EventSystem::Instance().MainEvents();
    main.Unsubscribe.Subscribe(self, &Hero::DeInit);
    main.OnUpdate.Subscribe(self, &Hero::OnUpdate);
    main.Win.Subscribe(self, &Hero::WinActions);
    main.GameStarted.Subscribe(self, &Hero::StartLogic);
    main.Lose.Subscribe(self, &Hero::WinActions);
}

void Hero::DeInit() {
    auto self = shared_from_this();  // the last subscription may be what keeps us alive
    auto& main = EventSystem::Instance().MainEvents();
    main.Unsubscribe.Unsubscribe(self, &Hero::DeInit);
    main.OnUpdate.Unsubscribe(self, &Hero::OnUpdate);
    main.Win.Unsubscribe(self, &Hero::WinActions);
    main.GameStarted.Unsubscribe(self, &Hero::StartLogic);
    main.Lose.Unsubscribe(self, &Hero::WinActions);
}

void Hero::StartLogic() {
    started_ = true;
}

void Hero::WinActions() {
    // OnUpdate now returns early and would miss the release of the pointer, so the scope is
    // lowered here instead.
    started_ = false;
    ZoomOut();
}

void Hero::OnUpdate() {
    if (!started_) return;
    if (engine::Input::GetMouseButtonDown(0)) {
        ZoomIn();
        // Starting from the press position makes the first frame's drag zero, so the weapon does
        // not jump.
        tapPos_ = engine::Input::MousePosition();
    }
    // Handled before the held check below, which would otherwise return first and leave the scope
    // up.
    if (engine::Input::GetMouseButtonUp(0)) ZoomOut();
    if (!engine::Input::GetMouseButton(0)) return;

    HeroView* v = view_.Get();
    if (!v || !v->curWeapon) return;
    Vec3 pointer = engine::Input::MousePosition();
    // Scaled by screen size, so the same share of the screen turns the weapon equally at any
    // resolution: 100 pixels on a 1000 pixel wide screen give 3.2 degrees.
    deltaPos_.x = (pointer.x - tapPos_.x) / static_cast<float>(engine::Input::ScreenWidth()) *
                  kYawPerScreenWidth;
    deltaPos_.y = (pointer.y - tapPos_.y) / static_cast<float>(engine::Input::ScreenHeight()) *
                  kPitchPerScreenHeight;
    deltaPos_.z = 0;
    engine::Transform& weapon = v->curWeapon->transform();
    Vec3 euler = weapon.eulerAngles();
    // Yaw is clamped after the drag is added: 128 plus 3.2 would be 131.2 and is held at 130. A
    // growing pointer y lowers the pitch angle, and roll is forced to zero.
    weapon.SetEulerAngles(
        {euler.x - deltaPos_.y, std::clamp(euler.y + deltaPos_.x, kYawMin, kYawMax), 0});
    // Moved along every held frame, so each drag counts once; otherwise the whole distance from
    // the press would be added again each frame.
    tapPos_ = pointer;

    // The counter starts at zero, so the first shot waits as well. A ray that leads to no shot
    // leaves it full, and the next held frame tries again.
    if (tToFire_ > fireDelay_) {
        CheckForEnemy();
    } else {
        tToFire_ += engine::Time::deltaTime();
    }
}

void Hero::ZoomIn() {
    HeroView* v = view_.Get();
    if (!v) return;
    // Dropping the idle camera's priority is what hands over the view; the fire camera's own
    // priority is not touched.
    if (v->idleCam) v->idleCam->priority = kIdleCamOff;
    for (const auto& o : v->objectToTurnOff)
        if (o) o->SetActive(false);
    if (v->rendToFade) engine::FadeTo(*v->rendToFade, kOverlayAlphaRaised, kOverlayFadeSeconds);
}

// Sets fixed values rather than toggling, so a call while the scope is already down, as on a win
// without a held pointer, ends in the same state.
void Hero::ZoomOut() {
    HeroView* v = view_.Get();
    if (!v) return;
    if (v->idleCam) v->idleCam->priority = kIdleCamLive;
    for (const auto& o : v->objectToTurnOff)
        if (o) o->SetActive(true);
    if (v->rendToFade) engine::FadeTo(*v->rendToFade, 0.0f, kOverlayFadeSeconds);
}

void Hero::CheckForEnemy() {
    HeroView* v = view_.Get();
    if (!v || !v->aimCross || !v->aimGlass) return;
    Vec3 origin = v->aimCross->position();
    // The shot follows the line through the weapon's sights, not the pointer's place on the
    // screen.
    Vec3 direction = (v->aimGlass->position() - origin).Normalized();
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(origin, direction, hit, kSightDistance, enemiesMask_)) return;

    engine::GameObject& struck = hit.collider->gameObject();
    if (struck.CompareTag("EnemyPart")) {
        auto* part = struck.GetComponent<EnemyPartTarget>();
        if (!part) return;
        Fire(hit.point, part->enemyView, engine::HandleTo(part), FireTargetType::enemyPart, {});
    } else if (struck.CompareTag("Enemy")) {
        auto* enemy = struck.GetComponent<EnemyView>();
        if (!enemy) return;
        Fire(hit.point, engine::HandleTo(enemy), {}, FireTargetType::enemy, {});
    } else if (struck.CompareTag("Dynamite")) {
        auto* dynamite = struck.GetComponent<Dynamite>();
        // The handle needs a Component while the lookup yields an IExplosive, hence the
        // cross-cast, which Arrive reverses. A null lookup stays null through the cast, so the
        // check below covers both cases.
        auto* explosive = dynamic_cast<engine::Component*>(struck.GetComponent<IExplosive>());
        if (!dynamite || !explosive) return;
        // The carrier's view serves only the shot report; on arrival a dynamite shot uses the
        // explosive alone.
        Fire(hit.point, dynamite->enemyView, {}, FireTargetType::dynamite,
             engine::HandleTo(explosive));
    } else if (struck.CompareTag("GasBallon")) {
        auto* explosive = dynamic_cast<engine::Component*>(struck.GetComponent<IExplosive>());
        if (!explosive) return;
        Fire(hit.point, {}, {}, FireTargetType::gasBalloon, engine::HandleTo(explosive));
    }
}

void Hero::Fire(Vec3 hitPoint, engine::Handle<EnemyView> curEnemyView,
                engine::Handle<EnemyPartTarget> curPart, FireTargetType targetType,
                engine::Handle<engine::Component> explosiveObject) {
    auto& data = GameData::Instance();
    auto& bullets = data.Bullets();
    auto& effects = data.BulletHitEffects();
    // The pools hold far more than a second's shots; an empty one means the level was never
    // populated. Taking from it would be undefined: say so once and hold fire.
    if (!bullets || bullets->empty() || !effects || effects->empty()) {
        if (!reportedEmptyPool_)
            engine::Log::Error("Hero: the bullet or hit-effect pool is empty; holding fire");
        reportedEmptyPool_ = true;
        return;
    }

    auto shot = std::make_shared<ShotInFlight>();
    shot->targetType = targetType;
    shot->curEnemyView = std::move(curEnemyView);
    shot->curPart = std::move(curPart);
    shot->hitPoint = hitPoint;
    shot->explosiveObject = std::move(explosiveObject);

    // Taken from the front and returned to the back, so the pooled bullets are used in turn.
    shot->curBullet = bullets->front();
    bullets->pop_front();
    shot->curBulletHitEffect = effects->front();
    effects->pop_front();

    // The locked pointers hold the targets for the length of this call only, and either may be
    // null.
    PlayReports::ShotFired(targetType, shot->curEnemyView.Weak().lock().get(),
                           shot->curPart.Weak().lock().get());

    Bullet* bullet = shot->curBullet.Get();
    HeroView* v = view_.Get();
    if (bullet) {
        bullet->gameObject().SetActive(true);
        engine::Transform& bt = bullet->transform();
        // Placed at the muzzle before LookAt and before the flight direction is worked out, since
        // both depend on the bullet's position.
        if (v && v->firePos) bt.SetPosition(v->firePos->position());
        bt.LookAt(hitPoint);
    }
    if (engine::GameObject* effect = shot->curBulletHitEffect.Get())
        effect->transform().SetPosition(hitPoint);

    if (bullet) {
        engine::Transform& bt = bullet->transform();
        Vec3 d = (hitPoint - bt.position()).Normalized();
        // Being speed based, the third argument is units per second, not a duration. A target 50
        // units off is reached after 50.05 units, about half a second, the extra 0.05 carrying the
        // bullet just past the surface.
        engine::MoveTo(bt, hitPoint + d * kBulletOvershoot, kBulletSpeed)
            .SetSpeedBased()
            .SetEase(engine::Ease::Linear)
            .OnComplete([shot] { Arrive(shot); });
    }

    ShakeCam();
    // Reset only here, so the wait starts anew only when a shot has really been fired.
    tToFire_ = 0;
}

// Static and fed only by the shot, so a bullet in flight can land without the hero. Each object is
// looked up again, and one that is gone is skipped.
void Hero::Arrive(const std::shared_ptr<ShotInFlight>& shot) {
    auto& data = GameData::Instance();
    if (Bullet* bullet = shot->curBullet.Get()) {
        bullet->gameObject().SetActive(false);
        if (data.Bullets()) data.Bullets()->push_back(shot->curBullet);
    }

    if (engine::GameObject* effect = shot->curBulletHitEffect.Get()) {
        effect->SetActive(true);
        engine::Handle<engine::GameObject> handle = shot->curBulletHitEffect;
        engine::Tweens::Sequence()
            .SetTarget(std::weak_ptr<const void>(handle.Weak()))
            .AppendInterval(kHitEffectSeconds)
            .AppendCallback([handle] {
                // The one second wait can outlast the scene, so both the effect and the pool are
                // looked up afresh.
                engine::GameObject* e = handle.Get();
                if (!e) return;
                e->SetActive(false);
                if (auto& pool = GameData::Instance().BulletHitEffects()) pool->push_back(handle);
            });
    }

    auto& enemies = EventSystem::Instance().EnemyEvents();
    switch (shot->targetType) {
        case FireTargetType::enemy:
            enemies.HitEnemyTors.Raise(shot->curEnemyView);
            break;
        case FireTargetType::enemyPart:
            enemies.HitEnemyPart.Raise(shot->curEnemyView, shot->curPart, shot->hitPoint);
            break;
        case FireTargetType::dynamite:
        case FireTargetType::gasBalloon:
            // The cast gives null if the explosive went away during the flight, and then nothing
            // blows.
            if (auto* explosive = dynamic_cast<IExplosive*>(shot->explosiveObject.Get()))
                explosive->Blow(shot->hitPoint);
            break;
    }
}

void Hero::ShakeCam() {
    engine::CameraNoise* noise = fireCamPerlin_.Get();
    if (!noise) return;
    noise->amplitudeGain = kShakeAmplitude;
    noise->frequencyGain = kShakeFrequency;
    engine::Handle<engine::CameraNoise> handle = fireCamPerlin_;
    // The shake ends after 0.1 s, well within the reload of more than 1 s, so this reset does not
    // cut short the next shot's shake.
    engine::DelayedTasks::After(kShakeSeconds, [handle] {
        if (engine::CameraNoise* n = handle.Get()) {
            n->amplitudeGain = 0;
            n->frequencyGain = 0;
        }
    });
}

}  // namespace Brakvale
