#pragma once
// Forwards level progression to the analytics service: one progression event per event of the
// analytics bus, named "Level_<index>". Placed once in the game scene, no fields; subscribed
// only while enabled, so exactly one bridge listens while a level runs.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace Brakvale {

class AnalyticsManager : public engine::ComponentOf<AnalyticsManager> {
  public:
    static constexpr const char* kTypeName = "AnalyticsManager";

    // "Level_0" for the first level.
    static std::string ProgressionName(std::int32_t level);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void LevelStarted(std::int32_t level);
    void LevelComplete(std::int32_t level);
    void LevelFailed(std::int32_t level);
    void LevelRetry(std::int32_t level);
};

}  // namespace Brakvale
