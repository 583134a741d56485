// The terminal front end of a program that draws nothing (kvtctl): it links no curses, and a
// machine it starts is always headless.
#include "pc/host/terminal.h"

namespace pc {

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(int, int, std::string* error) {
  if (error) *error = "this program has no terminal front end";
  return nullptr;
}

void EmergencyTerminalRestore() {}

}  // namespace pc
