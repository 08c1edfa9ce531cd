#pragma once
// Forwards level progression to the analytics service; placed once in the game scene, no
// fields.

#include "engine/scene/Component.h"

namespace Brakvale {

class AnalyticsManager : public engine::ComponentOf<AnalyticsManager> {
  public:
    static constexpr const char* kTypeName = "AnalyticsManager";
};

}  // namespace Brakvale
