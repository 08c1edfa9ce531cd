/*
 * Binds the enemy shell's template members to text keys, leaving out model.
 */
#include "game/enemies/EnemyView.h"

namespace Brakvale {

void EnemyView::Reflect(engine::Fields& f) {
    f.Ref("agent", agent);
    f.Ref("col", col);
    f.Ref("trigger", trigger);
    f.Ref("triggerCol", triggerCol);
}

}  // namespace Brakvale
