#include "game/tools/PhotoSceneManager.h"
