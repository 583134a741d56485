// What the virtual PC shows its text memory on and takes its keys and mouse from: the terminal
// (ncursesw) or, in tests, the headless front end.
#pragma once

#include <cstdint>

namespace pc {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Host descriptor to wait on for input, or −1.
  virtual int InputFd() const { return -1; }
  // Takes the input that has arrived into the keyboard and the mouse driver; true when any.
  virtual bool PollInput(uint64_t nowMs) = 0;
  // Shows text memory. idle: the program is waiting, so the screen must be current.
  virtual void Present(bool idle) = 0;
  // The speaker was switched on: one tone begins.
  virtual void Bell() = 0;
  // Milliseconds until scripted input falls due, or −1.
  virtual int64_t MsUntilDue(uint64_t) const { return -1; }
  // Gives the terminal back as it was.
  virtual void Shutdown() = 0;
  // The process is about to stop (Ctrl+Z, SIGTSTP): the terminal is given back for the while.
  virtual void Suspend() {}
  // It goes on: every terminal mode the front end set is set again and the screen redrawn.
  virtual void Resume() {}
  // false while the process is in the background of the terminal's session (continued with bg,
  // or to be ended by kill): taking the terminal then would stop it again (SIGTTOU).
  virtual bool InForeground() const { return true; }
};

FrontEnd* CurrentFrontEnd();

}  // namespace pc
