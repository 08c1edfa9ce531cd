/*
 * Binds the agent, the fear volume's relay and both marker lists; `model` is not bound.
 */
#include "game/neutrals/NeutralView.h"

namespace Brakvale {

void NeutralView::Reflect(engine::Fields& f) {
    f.Ref("agent", agent);
    f.Ref("bigTrigger", bigTrigger);
    f.ObjectRefList("fearEmojis", fearEmojis);
    f.ObjectRefList("happyEmojis", happyEmojis);
}

}  // namespace Brakvale
