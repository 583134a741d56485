#include "pc/machine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pc/cpu.h"
#include "pc/front_end.h"
#include "pc/headless.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"
#include "pc/pic.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"
#include "pc/speaker.h"
#include "pc/terminal.h"
#include "pc/video_hardware.h"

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
  PokeWord16(kBiosDataSegment, kBdaEquipment, mono ? 0x0431 : 0x0421);
  PokeWord16(kBiosDataSegment, 0x00, 0x3F8);  // COM1 and COM2 base addresses
  PokeWord16(kBiosDataSegment, 0x02, 0x2F8);
  PokeWord16(kBiosDataSegment, kBdaMemoryKb, 640);
  PokeWord16(kBiosDataSegment, kBdaKeyboardHead, kBdaKeyboardRing);
  PokeWord16(kBiosDataSegment, kBdaKeyboardTail, kBdaKeyboardRing);
  PokeByte8(kBiosDataSegment, kBdaVideoMode, mono ? 7 : 3);
  PokeWord16(kBiosDataSegment, kBdaColumns, 80);
  PokeWord16(kBiosDataSegment, kBdaPageSize, 4096);
  PokeWord16(kBiosDataSegment, kBdaPageOffset, 0);
  PokeByte8(kBiosDataSegment, kBdaCursorType, mono ? 12 : 7);
  PokeByte8(kBiosDataSegment, kBdaCursorType + 1, mono ? 11 : 6);
  PokeByte8(kBiosDataSegment, kBdaActivePage, 0);
  PokeWord16(kBiosDataSegment, kBdaCrtcPort, mono ? 0x3B4 : 0x3D4);
  PokeByte8(kBiosDataSegment, kBdaModeControl, mono ? 0x29 : 0x29);
  PokeByte8(kBiosDataSegment, kBdaRows, 24);
  PokeByte8(kBiosDataSegment, kBdaEgaInfo, 0x60);  // an active VGA: no snow
  for (int i = 0; i < 80 * 25; ++i) {
    uint8_t* cell = RealPointer(mono ? kMonoTextSegment : kColourTextSegment,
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

void OnTerminationSignal(int sig) { gTerminationSignal = sig; }

void OnCrashSignal(int sig) {
  EmergencyTerminalRestore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
  struct sigaction crash {};
  crash.sa_handler = OnCrashSignal;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &crash, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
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
    gFrontEnd = MakeTerminalFrontEnd(&why);
    if (!gFrontEnd) {
      if (error) *error = why;
      return false;
    }
    InstallSignalHandlers();
  }
  InstallSerialHardware();
  gRunning = true;
  return true;
}

void StopMachine() {
  if (!gRunning) return;
  gRunning = false;
  RemoveSerialHardware();
  if (gFrontEnd) gFrontEnd->Shutdown();
  gFrontEnd.reset();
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
  const int sig = gTerminationSignal;
  if (sig == 0) return;
  gTerminationSignal = 0;
  StopMachine();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);
}

}  // namespace pc
