// The real program on a pseudo-terminal served by kvt-sim: the simulator as a child process with
// its frame trace, the program in its own tmux server and working directory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "screen_cells.h"
#include "tmux_session.h"

namespace e2e {

// One frame of kvt-sim's trace.
struct Frame {
  double atSeconds = 0;
  bool request = false;  // from the program to the monitor (RX); else the monitor's answer (TX)
  std::vector<uint8_t> bytes;
  std::string note;  // "stopped answering", "dropped" … or empty

  int Function() const { return bytes.size() > 1 ? bytes[1] : -1; }
  // Register and quantity of a read or write request.
  int Register() const { return bytes.size() > 3 ? bytes[2] << 8 | bytes[3] : -1; }
  int Quantity() const { return bytes.size() > 5 ? bytes[4] << 8 | bytes[5] : -1; }
  // Byte i of the block a write request carries (after the byte-count byte), or -1.
  int DataByte(size_t i) const { return 7 + i + 2 < bytes.size() ? bytes[7 + i] : -1; }
};

// The complete lines of a trace ("  12.345 RX 01 03 …  (note)").
std::vector<Frame> ParseTrace(const std::string& text);

// The block of the first (or the latest) read answer to reg among frames, without node,
// function, byte count and CRC; empty when there is none.
std::string AnswerBlockIn(const std::vector<Frame>& frames, int reg, bool latest = false);
// A setup file of the blocks of the first read answers among frames (system, zones,
// calibration, fault log, sensor data, status: 1870 bytes).
std::string SetupFileImageIn(const std::vector<Frame>& frames);

// The request of function and register, e.g. a write (16) to register 16.
std::function<bool(const Frame&)> IsRequest(int function, int reg);

std::string ReadFile(const std::string& path);

// A monitor's 12-digit time stamp as the program shows it: MM/DD/CCYY HH:MM:SS.
std::string StampText(const std::string& digits);

// kvt-sim --pty --trace [switches]: standard output and the trace (its standard error) go to
// files; the pty path is the first line of standard output. With where "--tcp 0" in place of
// "--pty" it serves on a free TCP port, and that line is its tcp:HOST:PORT.
class SimProcess {
 public:
  SimProcess(const std::string& outPath, const std::string& tracePath, const std::string& switches,
             const std::string& where = "--pty");
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Empty when the simulator did not start. With --tcp: the port as kvtctl's --port takes it.
  const std::string& PtyPath() const { return ptyPath_; }
  // The pty's device number (st_rdev); 0 when the simulator did not start.
  dev_t PtyDevice() const { return ptyDevice_; }
  const std::string& TracePath() const { return tracePath_; }
  // SIGTERM, and SIGKILL if it does not end; the pty closes with it. Signals go through the
  // child's pidfd: they reach this simulator or nothing. A simulator that has ended before
  // (killed from outside, crashed) fails the test.
  void Stop();
  // SIGSTOP / SIGCONT: the simulator stops answering with its pty open, and answers again.
  bool Pause();
  bool Resume();
  // How the simulator ended ("ended by signal 9 (Killed)"); empty while it runs or once stopped.
  std::string EndedHow() const;

 private:
  std::string tracePath_;
  ChildProcess process_;
  std::string ptyPath_;
  dev_t ptyDevice_ = 0;
};

struct KvtRun {
  std::string args;         // the program's switches: "m", "2" …
  std::string simSwitches;  // kvt-sim's: "--bad-crc", "--stop-after 3" …
  int columns = 80;
  int rows = 25;
  std::string term = "tmux-256color";
  bool secondPort = false;  // the monitor on KVT_COM2, nothing on KVT_COM1
  // A serial server in front of the simulator: made once the simulator serves, given the port's
  // link; what it returns is the port the program is given ("rfc2217:127.0.0.1:4001").
  std::function<std::string(const std::string& link)> inFront;
  // KVT_SESSION_LOG's value ("" leaves it unset: the log goes to its default place); off by
  // default, so that no test writes the session log of the user running the tests.
  std::string sessionLog = "off";
  std::string env;  // more variables for the program, shell words ("XDG_STATE_HOME=\"$PWD\"")
};

// The menu bar's titles, their hot letters and the help lines of their items.
enum Menu { MENU_FILE, MENU_EDIT, MENU_KVT, MENU_DIAGNOSTICS, MENU_QUIT };
// The bar's help while it waits on File, no pull-down open.
inline constexpr const char* MENU_BAR_HELP = "Store, retrieve and erase data files on disk";
extern const char* const MENU_KEYS[5];
extern const std::vector<std::vector<std::string>> MENU_ITEM_HELP;

class SimFixture {
 public:
  // name: the tmux socket and the working directory's prefix (keep it short: the path is shown).
  explicit SimFixture(const std::string& name, const KvtRun& run = {});
  ~SimFixture();
  SimFixture(const SimFixture&) = delete;
  SimFixture& operator=(const SimFixture&) = delete;

  TmuxSession& T() { return *tmux_; }
  const std::string& Dir() const { return dir_; }
  // The path the program was given: a symbolic link in the working directory to the pty.
  std::string Port() const { return dir_ + "/port"; }
  bool SimStarted() const { return sim_ && !sim_->PtyPath().empty(); }

  // The start-up poll is over and the bar shows the File title's help.
  bool WaitForMenu(std::chrono::milliseconds timeout = LONG_WAIT);

  // Every frame of every simulator of this test so far, in order.
  std::vector<Frame> Frames() const;
  std::vector<Frame> Requests() const;
  size_t RequestCount() const { return Requests().size(); }
  // Waits for a request that matches, among those after the first `after`; returns it.
  bool WaitForRequest(const std::function<bool(const Frame&)>& match, Frame* found = nullptr,
                      size_t after = 0, std::chrono::milliseconds timeout = LONG_WAIT);

  // The block of the first (or the latest) read answer to reg, without node, function, byte
  // count and CRC; empty when there is none.
  std::string AnswerBlock(int reg, bool latest = false) const;

  // A setup file of the blocks the monitor first sent (system, zones, calibration, fault log,
  // sensor data, status: 1870 bytes).
  std::string SetupFileImage() const;

  // The simulator goes away (the port path leads nowhere, its pty closes) / a new one serves
  // behind the same port path. StartSim returns once the program will open the new one at its
  // next request: when it has let go of the stopped one's pty and its pause before opening a
  // lost device again (1 s) has passed.
  void StopSim();
  bool StartSim(const std::string& switches);

  // The screen cell by cell with colours, and waits on it.
  std::vector<CellRow> Cells();
  Cell CellAt(int row, int col);
  std::string Text(int row, int col, int count);
  bool WaitForText(int row, int col, const std::string& text,
                   std::chrono::milliseconds timeout = LONG_WAIT);
  bool WaitForCell(int row, int col, const std::function<bool(const Cell&)>& match,
                   std::chrono::milliseconds timeout = LONG_WAIT);

  // Chooses item of menu (MENU_FILE …) as a user does: the pull-down opened with the menu's hot
  // letter unless it is open already (another one closed first), Down until the item's help
  // line stands on row 24, Enter. False when a step does not show.
  bool ChooseItem(int menu, int item);

  // A pick list's item at (row, col), width cells wide, is selected: drawn on yellow (the list's
  // colours swapped). The item's last cell is looked at: the mouse pointer may stand on its first.
  bool WaitSelected(int row, int col, int width);
  // The field at (row, col) is being edited: yellow on black.
  bool WaitEditing(int row, int col);
  // The one-line notice of a command (row 8, column 30) with text, in the alert colours.
  bool WaitForNotice(const std::string& text);
  // In the zone chooser over the zone table's numbers: Down to zone (0-15), Enter.
  bool ChooseZone(int zone);

  // The shell command line that runs the program in dir on the port as the run says, then
  // reports its exit code.
  std::string KvtCommand(const KvtRun& run) const;

 private:
  // Re-points the port's link in one step, so the program never finds the path missing.
  bool PointPortAt(const std::string& target);

  // The program (the window's kvt) holds a descriptor of device.
  bool ProgramHolds(dev_t device);

  std::string dir_;
  std::string inFront_;  // the port the program is given when a server stands in front
  std::vector<std::unique_ptr<SimProcess>> sims_;  // the stopped ones keep their traces
  SimProcess* sim_ = nullptr;
  dev_t stoppedDevice_ = 0;  // the pty of the simulator stopped last, until a new one starts
  std::unique_ptr<TmuxSession> tmux_;
};

}  // namespace e2e
