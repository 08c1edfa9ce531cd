/*
 * The modes a townsperson can be in; Neutral starts out as walking.
 */
#pragma once

namespace Brakvale {

enum class NeutralBehaviorState {
    walking = 0,
    grabbed = 1,
    stayInIdle = 2,
    stayAllLevel = 3,
    goToStartPoint = 4
};

}  // namespace Brakvale
