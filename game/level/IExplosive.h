#pragma once

#include "game/core/Types.h"

namespace Brakvale {

// Something a shot or a blast can set off: gas balloons and dynamite. Found on a collider's
// object with GetComponent<IExplosive>().
class IExplosive {
  public:
    virtual ~IExplosive() = default;
    virtual void Blow(Vec3 blowPos) = 0;
};

}  // namespace Brakvale
