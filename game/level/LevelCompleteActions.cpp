#include "game/level/LevelCompleteActions.h"
