#include "game/ui/LookAtCamera.h"
