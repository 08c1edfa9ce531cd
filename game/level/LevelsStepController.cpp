#include "game/level/LevelsStepController.h"
