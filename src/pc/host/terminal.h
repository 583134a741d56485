// The terminal front end: text memory drawn with ncursesw, keys and the xterm mouse read from it.
#pragma once

#include <memory>
#include <string>

#include "pc/host/front_end.h"

namespace pc {

// null with a reason when inFd and outFd are no terminal that ncurses can drive.
std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(int inFd, int outFd, std::string* error);

// Async-signal-safe: puts the terminal back into the state it had before (for a crash).
void EmergencyTerminalRestore();

}  // namespace pc
