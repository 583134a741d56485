#include "app/startup.h"

int RunProgram(int, char**) { return 0; }
