/*
 * Builds an enemy, connects it to the events and takes it off them again, and supplies helpers
 * that read or drive its view. Create makes the object and then calls Construct, which
 * instantiates view and body, configures them by type, settles the health and last registers and
 * subscribes the enemy. DeInit mirrors those subscriptions, so a handler added in one belongs in
 * the other too.
 */
#include "game/enemies/Enemy.h"

#include <cmath>

#include "engine/camera/OutlineEffect.h"
#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/tween/TransformTweens.h"
#include "game/core/ActorIds.h"
#include "game/core/EventSystem.h"
#include "game/core/GameData.h"
#include "game/core/SpawnFactory.h"

namespace Brakvale {

namespace {

// The boss's contact volume: it reaches farther than the template's.
constexpr Vec3 kBossTriggerCenter{0.0f, 3.5f, 0.0f};
constexpr float kBossTriggerRadius = 3.5f;
constexpr float kBossTriggerHeight = 6.0f;
constexpr float kBossSpeed = 2.1f;
constexpr std::int32_t kBossHealth = 6;
constexpr int kOutlinePulseMax = 7;
constexpr float kOutlinePulseTime = 0.7f;

}  // namespace

Enemy::Enemy(EnemyType _type) : type(_type), builtType(_type) {}

Enemy::~Enemy() = default;

std::shared_ptr<Enemy> Enemy::Create(EnemyType _type) {
    // The constructor is private, so make_shared is no option here. Construct has to wait until a
    // shared_ptr owns the object: it calls shared_from_this, which throws std::bad_weak_ptr before
    // that.
    std::shared_ptr<Enemy> e(new Enemy(_type));
    e->Construct();
    return e;
}

void Enemy::Construct() {
    startHealth = 3;
    const PrefabsSO& prefabs = *GameData::Instance().Prefabs();

    EnemyView* v = SpawnFactory::GetView<EnemyView>();
    view_ = engine::HandleTo(v);

    // A type without a body template is a data fault: stop here.
    const auto& modelPrefab = prefabs.enemyModelPrefabs.at(static_cast<std::size_t>(type));
    EnemyModel* model = engine::Instantiate(modelPrefab);
    v->model = engine::HandleTo(model);
    model->transform().SetParent(&v->transform(), true);
    model->transform().SetPosition(Vec3{0, 0, 0});

    if (type == EnemyType::boss) {
        v->triggerCol->center = kBossTriggerCenter;
        v->triggerCol->radius = kBossTriggerRadius;
        v->triggerCol->height = kBossTriggerHeight;
    }
    // Parts point back to the view, the identity by which PartHit and TorsHit tell their own hits
    // from those on other enemies.
    for (auto& part : model->parts) part->enemyView = view_;

    if (type == EnemyType::boss) {
        v->agent->speed = kBossSpeed;
        // Must precede the copy into health below. The health bar shows health / startHealth, so a
        // boss hit once stands at 5/6.
        startHealth = kBossHealth;
        // Never killed: it pulses for the rest of the level and dies with the effect.
        engine::Handle<engine::OutlineEffect> outliner = GameData::Instance().Outliners()->at(1);
        engine::Tweens::To([outliner] { return outliner ? outliner->outlineThickness : 0; },
                           [outliner](int x) {
                               if (outliner) outliner->outlineThickness = x;
                           },
                           kOutlinePulseMax, kOutlinePulseTime)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1, engine::LoopType::Yoyo)
            .SetTarget(*outliner);
        EventSystem::Instance().UiEvents().StartBossTimer.Raise();
    } else {
        Dynamite& dynamite = *model->dynamite;
        dynamite.enemyView = view_;
        // Range leaves out its upper bound: the draw is 0 or 1, and 0 makes the stick live.
        dynamite.gameObject().SetActive(engine::Random::Range(0, 2) == 0);
    }
    health = startHealth;

    auto self = shared_from_this();
    GameData& data = GameData::Instance();
    // DeathAction takes the enemy out of both registries; DeInit leaves them alone.
    data.AllEnemies()->push_back(self);
    (*data.EnemyViews())[v] = self;
    ActorIds::AddEnemy(v);

    auto& events = EventSystem::Instance();
    events.MainEvents().Unsubscribe.Subscribe(self, &Enemy::DeInit);
    events.MainEvents().OnUpdate.Subscribe(self, &Enemy::OnUpdate);
    events.EnemyEvents().HitEnemyPart.Subscribe(self, &Enemy::PartHit);
    events.EnemyEvents().HitEnemyTors.Subscribe(self, &Enemy::TorsHit);
    trigger_ = v->trigger;
    trigger_->AddTriggerEnter(CollisionHandler::Bind(self, &Enemy::EnemyCollided));
}

void Enemy::DeInit() {
    auto self = shared_from_this();
    auto& events = EventSystem::Instance();
    events.MainEvents().Unsubscribe.Unsubscribe(self, &Enemy::DeInit);
    events.MainEvents().OnUpdate.Unsubscribe(self, &Enemy::OnUpdate);
    events.EnemyEvents().HitEnemyPart.Unsubscribe(self, &Enemy::PartHit);
    events.EnemyEvents().HitEnemyTors.Unsubscribe(self, &Enemy::TorsHit);
    if (auto* t = trigger_.Get())
        t->RemoveTriggerEnter(CollisionHandler::Bind(self, &Enemy::EnemyCollided));
}

// A missing view or agent, an infinite remaining distance or an incomplete path all count as not
// arrived. With distance 1, 0.8 left on a complete path gives true, on a partial one false.
bool Enemy::Arrived(float distance) const {
    const engine::NavMeshAgent* agent = view_ ? view_->agent.Get() : nullptr;
    if (!agent) return false;
    float left = agent->remainingDistance();
    return !std::isinf(left) && agent->pathStatus() == engine::NavMeshPathStatus::PathComplete &&
           left <= distance;
}

void Enemy::Trigger(const char* name) const {
    if (!view_ || !view_->model) return;
    if (auto* anim = view_->model->anim.Get()) anim->SetTrigger(name);
}

// Needs a live view. The target's height is replaced by the enemy's own, so from height 1 a target
// at (4, 0, 2) becomes (4, 1, 2) and the body doesn't tilt.
engine::TweenRef Enemy::TurnToward(Vec3 target, float duration) const {
    engine::Transform& t = view_->transform();
    // About the vertical axis only.
    Vec3 point{target.x, t.position().y, target.z};
    return engine::LookAt(t, point, duration);
}

}  // namespace Brakvale
