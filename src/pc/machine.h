// Folder pc/: the virtual PC at the bottom of everything: what a PC gives the program (memory,
// I/O ports, interrupts, the BIOS and DOS services, DOS files, the clock (on calendar/), the safe
// points at which the machine does its own work). Its headers are what the program may include.
// How the machine is made is under pc/host/: its devices (UARTs, interrupt controller, timer and
// speaker, display adapter), the services behind the software interrupts, their Linux backings
// (terminal and headless front ends, tty and TCP serial backends, the file calls) and the code
// behind pc/'s headers that needs them. pc/host/ uses pc/, never the other way; besides pc/host/
// only the program's entry (app/main.cpp), the simulated monitor (a serial backend) and the
// tests include it. pc/ uses nothing of the program.
//
// Starting and stopping the virtual PC, and leaving the program.
#pragma once

#include <string>

#include "pc/clock.h"

namespace pc {

struct MachineOptions {
  bool headless = false;        // tests: no terminal, keys typed by the test, screen read back
  bool virtualClock = false;    // the clock moves only with the program's waits and safe points
  DateTime virtualStart{2003, 11, 28, 9, 5, 7, 0, 5};
  bool mouse = true;            // a mouse driver is loaded (vector 33h set)
  bool monochromeAdapter = false;  // a monochrome adapter: mode 7, text memory at B000
  int terminalIn = 0;           // the terminal front end's input and output descriptors
  int terminalOut = 1;
  // A serial port's problem ("COM1: cannot open …") is written once to stderr while no terminal
  // front end is active; a program that tells the problem itself (kvtctl) turns this off.
  bool portProblemsOnStderr = true;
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
