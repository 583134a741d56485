#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/critical_error.h"
#include "app/idle_clock.h"
#include "app/link_notice.h"
#include "app/live_option.h"
#include "app/live_overview.h"
#include "app/menu_table.h"
#include "app/shell.h"
#include "command_line/switches.h"
#include "command_line/version_line.h"
#include "files/current_path.h"
#include "files/screen_redraw.h"
#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/gas_table.h"
#include "pc/machine.h"
#include "screens/setup_sequences.h"
#include "screens/status_overview.h"
#include "tui/entry/cursor_shape.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/interrupt_call.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

const char TitleText[] =
    "                   TALVORINE INCORPORATED - KVT PC INTERFACE               ";
static_assert(sizeof TitleText - 1 == 75);

namespace {

void ClearScreen() {
  InterruptRegs r;
  r.ah = 0x06;  // scroll up with 0 lines: blank the whole screen
  r.al = 0;
  r.bh = MakeAttribute(CGA_LIGHT_GREY, CGA_BLACK);
  r.ch = 0;
  r.cl = 0;
  r.dh = LastRow;
  r.dl = LastColumn;
  CallInterrupt(0x10, &r, &r);
  SetCursor(0, 0);
}

void PrintUsage() {
  std::printf(
      "Usage: kvt [m|M][s|S][2] [s|S] [--live[=SECONDS]]\n"
      "       kvt -h | --help | --version\n"
      "The service and setup program of the KVT refrigerant gas monitor.\n\n"
      "  m   monochrome colours (first character of the first argument)\n"
      "  s   the serial number can be edited (first character of the first or second\n"
      "      argument)\n"
      "  2   the monitor is on COM2 instead of COM1 (first or second character of the\n"
      "      first argument)\n"
      "  --live[=SECONDS]  the live overview: while the menu waits, the status and\n"
      "      the zones are read every SECONDS (3 to 3600, default 10) and shown, with\n"
      "      LIVE or LOST on the title row; another value stops the program at start\n"
      "      (exit status 2). The letters above count as if --live were not there.\n"
      "      KVT_LIVE=SECONDS in the environment does the same.\n\n"
      "Serial ports: KVT_COM1 and KVT_COM2 name what COM1 and COM2 are: a device such\n"
      "as /dev/ttyUSB0, \"sim\" for the built-in simulated monitor, tcp:HOST:PORT (a\n"
      "serial server, raw or telnet), rfc2217:HOST:PORT, or \"none\" (or empty) for\n"
      "nothing connected. Defaults: /dev/ttyS0 and /dev/ttyS1.\n"
      "NO_COLOR set and not empty gives the monochrome colours, as the switch m does.\n"
      "KVT_TRACE=FILE appends every frame on the line and every transaction's outcome\n"
      "to FILE.\n"
      "Each operation on the monitor or a file adds a line to the session log,\n"
      "$XDG_STATE_HOME/kvt/session.log (default ~/.local/state/kvt/session.log);\n"
      "KVT_SESSION_LOG=FILE moves it, KVT_SESSION_LOG=off turns it off.\n");
}

// The machine as kvt's environment names its ports: KVT_COM1 and KVT_COM2 (unset: the
// machine's defaults).
pc::MachineOptions KvtMachineOptions() {
  pc::MachineOptions options;
  if (const char* com1 = std::getenv("KVT_COM1")) options.com1 = com1;
  if (const char* com2 = std::getenv("KVT_COM2")) options.com2 = com2;
  return options;
}

}  // namespace

void StartUp(int argc, const char* const* argv) {
  const LiveOption live = ReadLiveOption(argc, argv, std::getenv("KVT_LIVE"));
  EvaluateSwitches(static_cast<int>(live.args.size()), live.args.data());
  EvaluateNoColor(std::getenv("NO_COLOR"));
  ClearScreen();
  InitVideo();
  HideCursor();
  MousePresent = 0;
  PointerLevel = -1;
  if (MouseReset() == -1) {
    MousePresent = 1;
    MovePointer(0, 0);
    // The reset has left the pointer hidden (driver counter −1, as PointerLevel): a further
    // hide would take the counter to −2, and the shell's show-if-hidden would never show it.
    HidePointerIfShown();
  } else {
    MousePresent = 0;
  }
  InitCurrentPath();
  for (ZoneParams& zone : DeviceImage.zones) zone.setRefrigerant(GAS_NH3);
  SetBackgroundIntensity(1);
  SelectColorScheme(MonochromeSwitch);
  ApplyMenuColors();
  InstallCriticalErrorHook();
  SetIdleTask(IdleTask);
  SetScreenRedraw(DrawOverviewValues);
  DrawSystemFrame();
  DrawZoneFrame();
  InstallLinkNotice();
  OpenLink(SecondPortSwitch);
  GetSetup();
  if (live.seconds > 0) StartLiveOverview(live.seconds);
}

void DrawTitleBar() {
  SetCursor(0, 0);
  PutText(TitleText, TitleColors.fg, TitleColors.bg, 0, 0);
}

int RunProgram(int argc, char** argv) {
  const LiveOption live = ReadLiveOption(argc, argv, std::getenv("KVT_LIVE"));
  const std::vector<const char*>& args = live.args;
  if (args.size() > 1 && (std::strcmp(args[1], "-h") == 0 || std::strcmp(args[1], "--help") == 0)) {
    PrintUsage();
    return 0;
  }
  if (args.size() > 1 && std::strcmp(args[1], "--version") == 0) {
    std::fputs(VersionLine("kvt").c_str(), stdout);
    return 0;
  }
  if (!live.error.empty()) {
    std::fprintf(stderr, "kvt: %s\n", live.error.c_str());
    return 2;
  }
  std::string error;
  if (!pc::StartMachine(KvtMachineOptions(), &error)) {
    std::fprintf(stderr, "kvt: %s\n", error.c_str());
    return 1;
  }
  StartUp(argc, argv);
  RunShell();
}

void ShutDown() {
  RestoreCriticalErrorHook();
  CloseLink();
  HidePointerIfShown();
  ShowCursor();
  ClearScreen();
  pc::PowerOff(0);
}
