#pragma once
// An enemy body, one template per enemy type. The animated body (`model`) carries the
// breakable parts; the ragdoll waits inactive beside it. Only the boss has `bossHand` and
// `healthBarBar`; every body but the boss's carries a `dynamite`.

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Widgets.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyRagDoll.h"
#include "game/level/Dynamite.h"

namespace Brakvale {

class EnemyModel : public engine::ComponentOf<EnemyModel> {
  public:
    static constexpr const char* kTypeName = "EnemyModel";

    // Triggers "Walk", "Run", "Attack", "BossAttack", "BossHit", "Die".
    engine::Handle<engine::Animator> anim;
    std::vector<engine::Handle<EnemyPartTarget>> parts;
    engine::Handle<engine::Transform> bossHand;
    engine::Handle<engine::Image> healthBarBar;
    std::vector<engine::Handle<engine::MeshRenderer>> renderersToGray;
    engine::Handle<Dynamite> dynamite;
    engine::Handle<EnemyRagDoll> ragDoll;
    engine::Handle<engine::GameObject> model;
    std::vector<engine::Handle<engine::MeshRenderer>> ragDollRenderersToGray;
    std::vector<engine::Handle<engine::MeshRenderer>> partsRenderersToGray;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
