/*
 * Binds the bullet's contact relay and rigid body to text keys.
 */
#include "game/hero/Bullet.h"

namespace Brakvale {

void Bullet::Reflect(engine::Fields& f) {
    f.Ref("trigger", trigger);
    f.Ref("body", body);
}

}  // namespace Brakvale
