#pragma once
// The player's marksman: the plain object behind the hero view.
//
//   auto hero = Hero::Create();   // view from the hero template, subscribed; waits for
//                                 // GameStarted (the population stores it as CurHero)
//
// Once started it ticks on MainEventBus.OnUpdate: pressing raises the scope (fire camera live,
// `objectToTurnOff` hidden, overlay faded in), dragging turns the weapon (full screen width: 32
// degrees of yaw, kept within [43, 130]; full height: 64 degrees of pitch, unlimited), releasing
// lowers the scope. While held, once more than `fireDelay` seconds of held time have passed
// since the last shot, the sight ray (aimCross through aimGlass, 200 units, layer "Enemy") is
// cast every frame; the first collider it meets decides the shot by its tag: "EnemyPart",
// "Enemy", "Dynamite" or "GasBallon" (any other tag: no shot).
//
// A shot takes a bullet and a hit effect from the registry's pools (it instantiates nothing),
// flies the bullet from the muzzle to the hit point at 100 units/s, shakes the fire camera for
// 0.1 s, and on arrival shows the hit effect for 1 s and delivers the hit: HitEnemyTors,
// HitEnemyPart (with the point found at firing) or Blow on the explosive. A shot whose
// objects went away with the scene does nothing more.
//
// Win and Lose stop the hero and lower the scope; Unsubscribe detaches it from every event.

#include <cstdint>
#include <memory>

#include "engine/camera/VirtualCamera.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Layers.h"
#include "game/core/Types.h"
#include "game/hero/FireTargetType.h"
#include "game/hero/HeroView.h"

namespace Brakvale {

class EnemyView;
class EnemyPartTarget;

class Hero : public std::enable_shared_from_this<Hero> {
  public:
    using FireTargetType = Brakvale::FireTargetType;

    static constexpr float kFireDelay = 1.0f;
    static constexpr float kSightDistance = 200.0f;
    static constexpr float kYawMin = 43.0f;
    static constexpr float kYawMax = 130.0f;
    static constexpr float kYawPerScreenWidth = 32.0f;
    static constexpr float kPitchPerScreenHeight = 64.0f;
    static constexpr std::int32_t kIdleCamLive = 10;
    static constexpr std::int32_t kIdleCamOff = 0;
    static constexpr float kOverlayAlphaRaised = 0.5f;
    static constexpr float kOverlayFadeSeconds = 0.2f;
    static constexpr float kBulletSpeed = 100.0f;
    static constexpr float kBulletOvershoot = 0.05f;
    static constexpr float kHitEffectSeconds = 1.0f;
    static constexpr float kShakeAmplitude = 0.12f;
    static constexpr float kShakeFrequency = 0.5f;
    static constexpr float kShakeSeconds = 0.1f;

    // Instantiates the hero template through the view factory and subscribes the hero. The
    // registry's Prefabs must be set.
    static std::shared_ptr<Hero> Create();

    Hero(const Hero&) = delete;
    Hero& operator=(const Hero&) = delete;

    // The hero's view; null once the scene has destroyed it.
    HeroView* View() const { return view_.Get(); }
    const engine::Handle<HeroView>& ViewHandle() const { return view_; }

    // Read-only state, for the play screen and tests.
    bool started() const { return started_; }
    float tToFire() const { return tToFire_; }
    float fireDelay() const { return fireDelay_; }
    Vec3 tapPos() const { return tapPos_; }
    engine::LayerMask enemiesMask() const { return enemiesMask_; }

  private:
    Hero();
    void Subscribe();

    void StartLogic();
    void OnUpdate();
    void ZoomIn();
    void ZoomOut();
    void CheckForEnemy();
    void WinActions();
    void DeInit();

    // What a shot struck, settled when it is fired.
    struct ShotInFlight;
    void Fire(Vec3 hitPoint, engine::Handle<EnemyView> curEnemyView,
              engine::Handle<EnemyPartTarget> curPart, FireTargetType targetType,
              engine::Handle<engine::Component> explosiveObject);
    static void Arrive(const std::shared_ptr<ShotInFlight>& shot);
    void ShakeCam();

    engine::Handle<HeroView> view_;
    Vec3 tapPos_{};
    Vec3 deltaPos_{};
    engine::LayerMask enemiesMask_ = 0;
    float fireDelay_ = kFireDelay;
    float tToFire_ = 0;
    engine::Handle<engine::CameraNoise> fireCamPerlin_;
    bool started_ = false;
    bool reportedEmptyPool_ = false;
};

}  // namespace Brakvale
