#include "pc/machine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "pc/cpu.h"
#include "pc/host/front_end.h"
#include "pc/host/headless.h"
#include "pc/host/pic.h"
#include "pc/host/serial_hardware.h"
#include "pc/host/speaker.h"
#include "pc/host/terminal.h"
#include "pc/host/video_hardware.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"
#include "pc/safe_point.h"

namespace pc {
namespace {

std::unique_ptr<FrontEnd> gFrontEnd;
bool gRunning = false;
PowerOffHook gPowerOffHook = nullptr;
volatile std::sig_atomic_t gTerminationSignal = 0;

// The BIOS's own handlers stand at F000:xxxx; the mouse driver at C900:0010.
constexpr uint16_t kBiosSegment = 0xF000;
constexpr FarAddress kMouseDriverAddress{0xC900, 0x0010};

void InitBiosDataArea(const MachineOptions& o) {
  const bool mono = o.monochromeAdapter;
  // Diskette present, two serial ports, 80 × 25 colour (bits 4-5 = 10) or monochrome (11).
  PokeWord16(BIOS_DATA_SEGMENT, BDA_EQUIPMENT, mono ? 0x0431 : 0x0421);
  PokeWord16(BIOS_DATA_SEGMENT, 0x00, 0x3F8);  // COM1 and COM2 base addresses
  PokeWord16(BIOS_DATA_SEGMENT, 0x02, 0x2F8);
  PokeWord16(BIOS_DATA_SEGMENT, BDA_MEMORY_KB, 640);
  PokeWord16(BIOS_DATA_SEGMENT, BDA_KEYBOARD_HEAD, BDA_KEYBOARD_RING);
  PokeWord16(BIOS_DATA_SEGMENT, BDA_KEYBOARD_TAIL, BDA_KEYBOARD_RING);
  PokeByte8(BIOS_DATA_SEGMENT, BDA_VIDEO_MODE, mono ? 7 : 3);
  PokeWord16(BIOS_DATA_SEGMENT, BDA_COLUMNS, 80);
  PokeWord16(BIOS_DATA_SEGMENT, BDA_PAGE_SIZE, 4096);
  PokeWord16(BIOS_DATA_SEGMENT, BDA_PAGE_OFFSET, 0);
  PokeByte8(BIOS_DATA_SEGMENT, BDA_CURSOR_TYPE, mono ? 12 : 7);
  PokeByte8(BIOS_DATA_SEGMENT, BDA_CURSOR_TYPE + 1, mono ? 11 : 6);
  PokeByte8(BIOS_DATA_SEGMENT, BDA_ACTIVE_PAGE, 0);
  PokeWord16(BIOS_DATA_SEGMENT, BDA_CRTC_PORT, mono ? 0x3B4 : 0x3D4);
  PokeByte8(BIOS_DATA_SEGMENT, BDA_MODE_CONTROL, MODE_CONTROL_AT_START);
  PokeByte8(BIOS_DATA_SEGMENT, BDA_ROWS, 24);
  PokeByte8(BIOS_DATA_SEGMENT, BDA_EGA_INFO, 0x60);  // an active VGA: no snow
  for (int i = 0; i < 80 * 25; ++i) {
    uint8_t* cell = RealPointer(mono ? MONO_TEXT_SEGMENT : COLOUR_TEXT_SEGMENT,
                                static_cast<uint16_t>(i * 2));
    cell[0] = ' ';
    cell[1] = 0x07;
  }
}

void InitVectors(const MachineOptions& o) {
  for (int n = 0; n < 256; ++n) {
    SetVector(static_cast<uint8_t>(n), {kBiosSegment, static_cast<uint16_t>(0x1000 + n * 4)});
  }
  SetVector(0x33, o.mouse ? kMouseDriverAddress : FarAddress{});
}

// Signals that end the program: the terminal is given back first, then the signal ends it as it
// would have (so the shell sees 128 + its number).
constexpr int kTerminatingSignals[] = {SIGTERM, SIGHUP,    SIGQUIT, SIGINT,  SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The dispositions found at start, given back when the machine stops.
constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT,  SIGUSR1, SIGUSR2, SIGALRM,
                                   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE,
                                   SIGILL, SIGABRT, SIGPIPE, SIGTSTP, SIGCONT};
struct sigaction gSavedActions[std::size(kHandledSignals)];
bool gSignalsInstalled = false;
volatile std::sig_atomic_t gSuspendRequested = 0;
volatile std::sig_atomic_t gContinued = 0;
bool gSuspendAllowed = false;

void OnTerminationSignal(int sig) { gTerminationSignal = sig; }
void OnStopSignal(int) { gSuspendRequested = 1; }
void OnContinueSignal(int) { gContinued = 1; }

void OnCrashSignal(int sig) {
  EmergencyTerminalRestore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

bool Ignored(const struct sigaction& action) { return action.sa_handler == SIG_IGN; }

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void InstallSignalHandlers() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], nullptr, &gSavedActions[i]);
  }
  gSignalsInstalled = true;
  const auto saved = [](int sig) -> const struct sigaction& {
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
      if (kHandledSignals[i] == sig) return gSavedActions[i];
    }
    return gSavedActions[0];
  };
  for (int sig : kTerminatingSignals) {
    // A hang-up or interrupt ignored by whoever started the program (nohup, a background job)
    // stays ignored.
    const bool keepIgnored = sig == SIGHUP || sig == SIGINT || sig == SIGQUIT;
    if (keepIgnored && Ignored(saved(sig))) continue;
    Handle(sig, OnTerminationSignal, 0);
  }
  for (int sig : kCrashSignals) Handle(sig, OnCrashSignal, SA_RESETHAND);
  std::signal(SIGPIPE, SIG_IGN);
  // Without job control (SIGTSTP ignored at start) the program is never stopped.
  gSuspendAllowed = !Ignored(saved(SIGTSTP));
  if (gSuspendAllowed) Handle(SIGTSTP, OnStopSignal, 0);
  Handle(SIGCONT, OnContinueSignal, 0);
}

void RestoreSignalHandlers() {
  if (!gSignalsInstalled) return;
  gSignalsInstalled = false;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], &gSavedActions[i], nullptr);
  }
}

// Stops the process as SIGTSTP would, the terminal given back for the while, and takes it again
// when the process goes on.
void Suspend() {
  FrontEnd* fe = gFrontEnd.get();
  if (!gSuspendAllowed || !fe) return;
  fe->Suspend();
  struct sigaction ours {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  for (;;) {
    gContinued = 0;
    std::raise(SIGTSTP);  // the process stops here until SIGCONT
    // Ended while stopped (kill: SIGTERM, then SIGCONT): the terminal is not taken again.
    if (gTerminationSignal) break;
    // Continued in the background (bg): it waits stopped until it is in the foreground again,
    // unless it could not stop at all (an orphaned process group).
    const bool stopped = gContinued;
    gContinued = 0;
    if (!stopped || fe->InForeground()) break;
  }
  sigaction(SIGTSTP, &ours, nullptr);
  if (!gTerminationSignal) fe->Resume();
}

}  // namespace

FrontEnd* CurrentFrontEnd() { return gFrontEnd.get(); }

bool StartMachine(const MachineOptions& options, std::string* error) {
  StopMachine();
  ClearMemory();
  ResetSafePoints();
  if (options.virtualClock) {
    UseVirtualClock(options.virtualStart);
  } else {
    UseHostClock();
  }
  InitVectors(options);
  InitBiosDataArea(options);
  EnableInterrupts();
  InstallInterruptController();
  InstallVideoHardware(options.monochromeAdapter);
  InstallSpeaker();
  ResetKeyboard();
  ResetMouseDriver();
  if (options.headless) {
    gFrontEnd = MakeHeadlessFrontEnd(options);
  } else {
    std::string why;
    gFrontEnd = MakeTerminalFrontEnd(options.terminalIn, options.terminalOut, &why);
    if (!gFrontEnd) {
      if (error) *error = why;
      return false;
    }
    InstallSignalHandlers();
  }
  InstallSerialHardware(options);
  gRunning = true;
  return true;
}

void StopMachine() {
  if (!gRunning) return;
  gRunning = false;
  RemoveSerialHardware();
  if (gFrontEnd) gFrontEnd->Shutdown();
  gFrontEnd.reset();
  RestoreSignalHandlers();
  RemoveSpeaker();
  RemoveVideoHardware();
  RemoveInterruptController();
  ResetSafePoints();
}

bool MachineRunning() { return gRunning; }

void SetPowerOffHook(PowerOffHook hook) { gPowerOffHook = hook; }

void PowerOff(int exitCode) {
  if (gPowerOffHook) gPowerOffHook(exitCode);
  StopMachine();
  std::fflush(stdout);
  std::exit(exitCode);
}

void CheckTermination() {
  if (gSuspendRequested) {
    gSuspendRequested = 0;
    Suspend();
  }
  if (gContinued && !gTerminationSignal) {
    // Stopped from outside (SIGSTOP) and continued: the shell may have changed the terminal.
    gContinued = 0;
    if (gFrontEnd && gFrontEnd->InForeground()) gFrontEnd->Resume();
  }
  const int sig = gTerminationSignal;
  if (sig == 0) return;
  gTerminationSignal = 0;
  StopMachine();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  // Still here: the signal is blocked, or its default is not to end the process (a signal that
  // RequestTermination was given). The process ends with the status a shell would show for it.
  std::_Exit(128 + sig);
}

void RequestTermination(int signal) { gTerminationSignal = signal; }

void RequestSuspend() { gSuspendRequested = 1; }

}  // namespace pc
