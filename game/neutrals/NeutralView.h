#pragma once
// The townsperson shell: navigation agent, the fear volume's relay and the markers shown
// above the head (inactive in the template). `model` is the body the townsperson's
// constructor attaches; the template leaves it empty.

#include <vector>

#include "engine/nav/NavMeshAgent.h"
#include "engine/scene/Component.h"
#include "game/core/CollisionCatcher.h"

namespace Brakvale {

class NeutralModel;

class NeutralView : public engine::ComponentOf<NeutralView> {
  public:
    static constexpr const char* kTypeName = "NeutralView";

    // Set at run time, not in the template.
    engine::Handle<NeutralModel> model;

    engine::Handle<engine::NavMeshAgent> agent;
    engine::Handle<CollisionCatcher> bigTrigger;
    std::vector<engine::Handle<engine::GameObject>> fearEmojis;
    std::vector<engine::Handle<engine::GameObject>> happyEmojis;

    void Reflect(engine::Fields& f) override;
};

}  // namespace Brakvale
