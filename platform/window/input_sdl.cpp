// input_sdl.cpp: keyboard and game pad input (not built yet).
#include "Platform.h"

DirectionBits ReadInput(int) { return 0; }
