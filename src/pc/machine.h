// Folder pc/: the virtual PC at the bottom of everything: what a PC gives the program (memory,
// I/O ports, interrupts, the BIOS and DOS services, DOS files, the clock (on calendar/), the safe
// points at which the machine does its own work). Its headers are what the program may include.
// How the machine is made is under pc/host/: its devices (UARTs, interrupt controller, timer and
// speaker, display adapter), the services behind the software interrupts, their Linux backings
// (terminal and headless front ends, tty and TCP serial backends, the file calls) and the code
// behind pc/'s headers that needs them. pc/host/ uses pc/, never the other way; besides pc/host/
// only the tests include it (a peripheral such as the simulated monitor plugs in through
// pc/serial_backend.h). pc/ uses nothing of the program.
//
// Starting and stopping the virtual PC, and leaving the program.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "pc/clock.h"

namespace pc {

struct MachineOptions {
  bool headless = false;        // no terminal (kvtctl; tests type keys and read the screen back)
  bool virtualClock = false;    // the clock moves only with the program's waits and safe points
  DateTime virtualStart{2003, 11, 28, 9, 5, 7, 0, 5};
  bool mouse = true;            // a mouse driver is loaded (vector 33h set)
  bool monochromeAdapter = false;  // a monochrome adapter: mode 7, text memory at B000
  int terminalIn = 0;           // the terminal front end's input and output descriptors
  int terminalOut = 1;
  // What COM1 and COM2 are connected to: a device path, "sim" (the simulated monitor),
  // "tcp:HOST:PORT" (a TCP serial server), "rfc2217:HOST:PORT", or "" / "none" (nothing).
  // Unset: /dev/ttyS0 and /dev/ttyS1, except on the virtual clock (tests), where an unset port
  // has nothing connected, so that no test touches a serial port of the host it did not name.
  std::optional<std::string> com1{};
  std::optional<std::string> com2{};
  // Told each time a serial port's problem changes: the port, 0 (COM1) or 1 (COM2), and the
  // problem as pc::SerialPortProblem gives it ("COM1: cannot open …"), empty when it is gone.
  // The machine tells nobody else; null: the problem is only kept for SerialPortProblem.
  std::function<void(int port, const std::string& problem)> portProblemHook{};
};

// Brings up memory, BIOS data area, devices and the front end. false with a reason when the
// terminal cannot be taken over.
bool StartMachine(const MachineOptions& options, std::string* error);
// Gives everything back (the terminal first). Safe to call more than once.
void StopMachine();
bool MachineRunning();

// Ends the process with exitCode after giving the terminal back. The headless machine calls the
// test's hook instead when one is set.
[[noreturn]] void PowerOff(int exitCode);
using PowerOffHook = void (*)(int exitCode);
void SetPowerOffHook(PowerOffHook hook);

// Called by the safe points: ends the program cleanly when a terminating signal came (or was
// requested), and suspends it when SIGTSTP came or a suspension was requested.
void CheckTermination();
// Ends the program at the next safe point as the signal would, with the terminal given back.
void RequestTermination(int signal);
// Suspends the program at the next safe point as SIGTSTP would (Ctrl+Z).
void RequestSuspend();

}  // namespace pc
