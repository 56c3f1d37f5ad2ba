#include "tank.h"

Tank tank;
