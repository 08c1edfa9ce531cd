/*
 * Runs one explosion for any explosive, writing its flag and mask through the references in
 * ExplosiveState. Explosives in range go off during the first pass, each from its own position,
 * and enemies follow in the second. A chain thus reaches past one radius: an enemy 8 units away is
 * still hit through a balloon 4 units from both.
 */
#include "game/level/ExplosiveBlast.h"

#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/GameData.h"
#include "game/enemies/Enemy.h"
#include "game/level/IExplosive.h"

namespace Brakvale {

void Blast(const ExplosiveState& s, Vec3 blowPoint) {
    if (s.exploed) return;
    // Set before the scan, which can find this very explosive again; two neighbours would
    // otherwise set each other off without end.
    s.exploed = true;

    if (engine::GameObject* fx = s.effect.Get()) {
        fx->transform().SetParent(nullptr, true);
        fx->SetActive(true);
        engine::Destroy(fx, kBlastEffectLifetime);
    }

    s.enemiesMask = engine::Layers::GetMask({"Enemy"});
    // Agents and carried objects moved since the last physics step: look at where they are.
    engine::Physics::SyncTransforms();
    std::vector<engine::Collider*> found =
        engine::Physics::OverlapSphere(blowPoint, kBlastRadius, s.enemiesMask);
    // Inner blasts switch colliders off as they go; hold them weakly.
    std::vector<engine::Handle<engine::Collider>> colliders;
    colliders.reserve(found.size());
    for (engine::Collider* c : found) colliders.push_back(engine::HandleTo(c));

    std::vector<engine::Handle<EnemyView>> views;
    for (const auto& h : colliders) {
        engine::Collider* c = h.Get();
        if (!c) continue;
        engine::GameObject& go = c->gameObject();
        if (auto* view = go.GetComponent<EnemyView>()) views.push_back(engine::HandleTo(view));
        if (auto* other = go.GetComponent<IExplosive>()) other->Blow(c->transform().position());
    }

    for (const auto& h : views) {
        EnemyView* view = h.Get();
        if (!view) continue;
        const auto& registry = *GameData::Instance().EnemyViews();
        auto it = registry.find(view);
        if (it == registry.end()) continue;
        // The copied pointer keeps the enemy alive even if BlowAction takes it out of the
        // registry.
        std::shared_ptr<Enemy> enemy = it->second;
        enemy->BlowAction(blowPoint);
    }

    engine::Destroy(&s.explosive.gameObject());
}

}  // namespace Brakvale
