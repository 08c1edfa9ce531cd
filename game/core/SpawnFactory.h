#pragma once
// Where every actor's view and every pooled bullet comes from: GetView<T>() instantiates the
// template the registry's current designer data name for T, as a new root object placed where
// the template is. Types without a template yield null and create nothing.

#include <type_traits>

#include "engine/random/Random.h"
#include "engine/scene/Scene.h"
#include "game/core/GameData.h"
#include "game/core/LevelsSettings.h"
#include "game/core/PrefabsSO.h"

namespace Brakvale {

class SpawnFactory {
public:
    template <class T>
    static T* GetView() {
        const PrefabsSO* p = GameData::Instance().Prefabs().get();
        if constexpr (std::is_same_v<T, HeroView>) {
            return engine::Instantiate(p->heroPrefab);
        } else if constexpr (std::is_same_v<T, LevelView>) {
            auto id = static_cast<std::size_t>(GameData::Instance().CurLevelModel()->prefabId);
            return engine::Instantiate(p->levelPrefabs.at(id));
        } else if constexpr (std::is_same_v<T, NeutralView>) {
            return engine::Instantiate(p->neutralPrefab);
        } else if constexpr (std::is_same_v<T, NeutralModel>) {
            int k = engine::Random::Range(0, static_cast<int>(p->neutralModelPrefabs.size()));
            return engine::Instantiate(p->neutralModelPrefabs.at(static_cast<std::size_t>(k)));
        } else if constexpr (std::is_same_v<T, EnemyView>) {
            return engine::Instantiate(p->enemyViewPrefab);
        } else if constexpr (std::is_same_v<T, Bullet>) {
            return engine::Instantiate(p->bulletPrefab);
        } else {
            return nullptr;
        }
    }
};

// Static list helpers.
class IListExtensions {
public:
    // Forward Fisher–Yates: every order equally likely; n − 1 draws for n elements.
    template <class List>
    static void Shuffle(List& ts) {
        const int n = static_cast<int>(ts.size());
        for (int i = 0; i < n - 1; ++i) {
            int j = engine::Random::Range(i, n);
            auto a = ts[static_cast<std::size_t>(i)];
            auto b = ts[static_cast<std::size_t>(j)];
            ts[static_cast<std::size_t>(i)] = b;
            ts[static_cast<std::size_t>(j)] = a;
        }
    }
};

}  // namespace Brakvale
