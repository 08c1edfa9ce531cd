#include "game/level/Level.h"

#include "engine/random/Random.h"
#include "engine/scene/GameObject.h"
#include "game/core/SpawnFactory.h"

namespace Brakvale {

Level::Level() : view_(engine::HandleTo(SpawnFactory::GetView<LevelView>())) {
    LevelView* view = view_.Get();
    if (!view) return;
    // One independent draw per balloon, in list order, whether or not it stays.
    for (auto& balloon : view->gasBalloons) {
        bool keep = engine::Random::Range(0, 2) != 0;
        if (!keep && balloon) balloon->gameObject().SetActive(false);
    }
}

}  // namespace Brakvale
