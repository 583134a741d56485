#include "sim_fixture.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "process_handles.h"

namespace e2e {
namespace {

// Lines of the monitor's trace a failed wait prints.
constexpr size_t REPORTED_TRACE_LINES = 12;

std::string FirstLine(const std::string& text) {
  const size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(0, end);
}

// The last count lines of text.
std::string LastLines(const std::string& text, size_t count) {
  size_t at = text.size();
  if (at > 0 && text[at - 1] == '\n') --at;
  while (count > 0 && at > 0) {
    at = text.rfind('\n', at - 1);
    if (at == std::string::npos) return text;
    --count;
  }
  return count == 0 ? text.substr(at + 1) : text;
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string StampText(const std::string& digits) {
  if (digits.size() < 12) return {};
  auto d = [&](int i) { return static_cast<int>(static_cast<uint8_t>(digits[i])); };
  const int year = d(11) * 10 + d(10);
  char text[64];
  std::snprintf(text, sizeof text, "%d%d/%d%d/%d%d%d %d%d:%d%d:%d%d", d(9), d(8), d(7), d(6),
                year > 98 ? 19 : 20, d(11), d(10), d(5), d(4), d(3), d(2), d(1), d(0));
  return text;
}

std::vector<Frame> ParseTrace(const std::string& text) {
  std::vector<Frame> frames;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a line still being written
    std::string line = text.substr(start, end - start);
    start = end + 1;
    Frame frame;
    const size_t noteAt = line.find("  (");
    if (noteAt != std::string::npos) {
      const size_t close = line.rfind(')');
      frame.note = line.substr(noteAt + 3,
                               close == std::string::npos ? std::string::npos : close - noteAt - 3);
      line.resize(noteAt);
    }
    std::istringstream in(line);
    std::string direction;
    if (!(in >> frame.atSeconds >> direction)) continue;
    if (direction != "RX" && direction != "TX") continue;
    frame.request = direction == "RX";
    std::string hex;
    bool wellFormed = true;
    while (in >> hex) {
      char* end = nullptr;
      const unsigned long byte = std::strtoul(hex.c_str(), &end, 16);
      wellFormed &= hex.size() == 2 && *end == '\0' && byte <= 0xFF;
      frame.bytes.push_back(static_cast<uint8_t>(byte));
    }
    if (wellFormed) frames.push_back(std::move(frame));
  }
  return frames;
}

const char* const MENU_KEYS[5] = {"f", "e", "k", "d", "q"};

const std::vector<std::vector<std::string>> MENU_ITEM_HELP = {
    {"Get setup parameters from disk at the current path",
     "Save setup parameters to disk at current path",
     "Set the drive and subdirectory to use for disk operations",
     "View the contents of disk at the current path", "Information about the program"},
    {"Edit system parameters", "Edit Zone parameters", "Edit Cal or add new gas"},
    {"Read All Setup Data in KVT ", "Write Current Setup Data to KVT ", "Jump to Zone and Hold ",
     "Release Zone Hold Mode ", "Read Trend Log for a Zone ", "Set KVT Time and Date to PC Clock ",
     "Acknowlege Alarm on a single zone ", "View Alarm Log"},
    {"View fault log", "View raw sensor data",
     "Put KVT in SERVICE MODE (Alarms defeated, Measurements Stopped",
     "Return to normal measurement mode"},
    {"Unsaved Data Will Be Lost!"}};

std::string AnswerBlockIn(const std::vector<Frame>& frames, int reg, bool latest) {
  std::string block;
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    const Frame& ask = frames[i];
    const Frame& answer = frames[i + 1];
    if (ask.request && ask.Function() == 3 && ask.Register() == reg && !answer.request &&
        answer.Function() == 3 && answer.bytes.size() > 5) {
      block.assign(answer.bytes.begin() + 3, answer.bytes.end() - 2);
      if (!latest) break;
    }
  }
  return block;
}

std::string SetupFileImageIn(const std::vector<Frame>& frames) {
  std::string image;
  for (int reg : {16, 18, 20, 25, 22, 17}) image += AnswerBlockIn(frames, reg);
  return image;
}

std::function<bool(const Frame&)> IsRequest(int function, int reg) {
  return [=](const Frame& f) { return f.Function() == function && f.Register() == reg; };
}

SimProcess::SimProcess(const std::string& outPath, const std::string& tracePath,
                       const std::string& switches, const std::string& where)
    : tracePath_(tracePath),
      process_("kvt-sim", ShellQuote(BinaryDir() + "/kvt-sim") + " " + where + " --trace " +
                              switches + " >" + ShellQuote(outPath) + " 2>" +
                              ShellQuote(tracePath)) {
  if (!process_.Started()) return;
  WaitUntil(
      [&] {
        ptyPath_ = FirstLine(ReadFile(outPath));
        return !ptyPath_.empty() || !EndedHow().empty();
      },
      LONG_WAIT, "kvt-sim to print its port");
  struct stat st {};
  if (!ptyPath_.empty() && stat(ptyPath_.c_str(), &st) == 0) ptyDevice_ = st.st_rdev;
  if (ptyPath_.empty()) {
    const std::string ended = EndedHow();
    std::cout << "kvt-sim " << switches << ": " << (ended.empty() ? "no pty path" : ended)
              << "; its standard error:\n"
              << ReadFile(tracePath) << std::flush;
    if (!ended.empty()) process_.Reap();  // it ended by itself: nothing for Stop to report
  }
}

SimProcess::~SimProcess() { Stop(); }

std::string SimProcess::EndedHow() const { return process_.EndedHow(); }

void SimProcess::Stop() { process_.Stop(); }

bool SimProcess::Pause() { return process_.Signal(SIGSTOP); }

bool SimProcess::Resume() { return process_.Signal(SIGCONT); }

SimFixture::SimFixture(const std::string& name, const KvtRun& run) {
  dir_ = MakeTempDir(name);
  AddWaitReport(this, [this] {
    std::string trace, ended;
    for (const auto& sim : sims_) {
      trace += ReadFile(sim->TracePath());
      if (!sim->EndedHow().empty()) ended += "kvt-sim " + sim->EndedHow() + ", unasked\n";
    }
    return "--- the monitor's last frames ---\n" + LastLines(trace, REPORTED_TRACE_LINES) + ended;
  });
  try {
    StartSim(run.simSwitches);
    if (run.inFront) inFront_ = run.inFront(Port());
    tmux_ = std::make_unique<TmuxSession>(name, KvtCommand(run), run.columns, run.rows, run.term);
  } catch (...) {
    // No destructor runs for a constructor that throws: its part of the clean-up here.
    RemoveWaitReport(this);
    sims_.clear();
    RemoveTempDir(dir_);
    throw;
  }
}

SimFixture::~SimFixture() {
  RemoveWaitReport(this);
  tmux_.reset();  // the program ends with its terminal
  sims_.clear();
  RemoveTempDir(dir_);
}

std::string SimFixture::KvtCommand(const KvtRun& run) const {
  const std::string port = ShellQuote(inFront_.empty() ? Port() : inFront_);
  const std::string ports =
      run.secondPort ? "KVT_COM1=none KVT_COM2=" + port : "KVT_COM1=" + port + " KVT_COM2=none";
  // Unset, the session log goes to its default place (which the test names through env).
  const std::string unsetLog = run.sessionLog.empty() ? "unset KVT_SESSION_LOG; " : "";
  const std::string log =
      run.sessionLog.empty() ? "" : " KVT_SESSION_LOG=" + ShellQuote(run.sessionLog);
  return "cd " + ShellQuote(dir_) + " && " + unsetLog + ports + log + " " + run.env + " " +
         ShellQuote(BinaryDir() + "/kvt") + " " + run.args + "; echo EXIT=$?; exec sleep 600";
}

bool SimFixture::StartSim(const std::string& switches) {
  if (stoppedDevice_ != 0 && tmux_) {
    // The program lets go of a lost device when it reads its hang-up; its next transaction opens
    // whatever the port names then.
    const bool released = WaitUntil([&] { return !ProgramHolds(stoppedDevice_); }, LONG_WAIT,
                                    "the program to close the stopped simulator's pty");
    stoppedDevice_ = 0;
    if (!released) return false;
  }
  const std::string tag = std::to_string(sims_.size());
  sims_.push_back(std::make_unique<SimProcess>(dir_ + "/.sim" + tag + ".out",
                                               dir_ + "/.sim" + tag + ".trace", switches));
  sim_ = sims_.back().get();
  if (sim_->PtyPath().empty()) return false;
  return PointPortAt(sim_->PtyPath());
}

bool SimFixture::ProgramHolds(dev_t device) {
  const int pid = tmux_->ChildPid("kvt");
  if (pid <= 0) return false;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (!dir) return false;
  bool holds = false;
  while (dirent* e = readdir(dir)) {
    struct stat st {};
    if (e->d_name[0] != '.' && stat((fds + "/" + e->d_name).c_str(), &st) == 0 &&
        S_ISCHR(st.st_mode) && st.st_rdev == device) {
      holds = true;
    }
  }
  closedir(dir);
  return holds;
}

std::string SimFixture::AnswerBlock(int reg, bool latest) const {
  return AnswerBlockIn(Frames(), reg, latest);
}

std::string SimFixture::SetupFileImage() const { return SetupFileImageIn(Frames()); }

void SimFixture::StopSim() {
  // Like an unplugged adapter whose device node is gone. The path leads nowhere before the pty
  // closes: its number, free then, may be given to another test's simulator, which this
  // program must never open.
  if (!PointPortAt(dir_ + "/.unplugged")) ADD_FAILURE() << "cannot re-point " << Port();
  if (!sim_) return;
  stoppedDevice_ = sim_->PtyDevice();
  sim_->Stop();
  sim_ = nullptr;
}

bool SimFixture::PointPortAt(const std::string& target) {
  const std::string link = Port(), fresh = Port() + ".new";
  unlink(fresh.c_str());
  if (symlink(target.c_str(), fresh.c_str()) != 0) return false;
  return rename(fresh.c_str(), link.c_str()) == 0;
}

bool SimFixture::WaitForMenu(std::chrono::milliseconds timeout) {
  return tmux_->WaitFor(MENU_BAR_HELP, timeout);
}

std::vector<Frame> SimFixture::Frames() const {
  std::vector<Frame> all;
  for (const auto& sim : sims_) {
    std::vector<Frame> frames = ParseTrace(ReadFile(sim->TracePath()));
    all.insert(all.end(), frames.begin(), frames.end());
  }
  return all;
}

std::vector<Frame> SimFixture::Requests() const {
  std::vector<Frame> requests;
  for (Frame& f : Frames()) {
    if (f.request) requests.push_back(std::move(f));
  }
  return requests;
}

bool SimFixture::WaitForRequest(const std::function<bool(const Frame&)>& match, Frame* found,
                                size_t after, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        const std::vector<Frame> requests = Requests();
        for (size_t i = after; i < requests.size(); ++i) {
          if (match(requests[i])) {
            if (found) *found = requests[i];
            return true;
          }
        }
        return false;
      },
      timeout, "a matching request from the program");
}

bool SimFixture::ChooseItem(int menu, int item) {
  const std::vector<std::string>& help = MENU_ITEM_HELP.at(menu);
  // The item of menu whose help row 24 shows, or -1; other: the row shows another menu's item.
  auto shownItem = [&](int m) {
    const std::string row = tmux_->Row(24);
    for (size_t i = 0; i < MENU_ITEM_HELP[m].size(); ++i) {
      if (CellsText(row, 1, CharCount(MENU_ITEM_HELP[m][i])) == MENU_ITEM_HELP[m][i]) {
        return static_cast<int>(i);
      }
    }
    return -1;
  };
  auto helpOf = [&](int m, int i) { return "the help \"" + MENU_ITEM_HELP[m][i] + "\" on row 24"; };
  if (shownItem(menu) < 0) {
    for (int other = MENU_FILE; other <= MENU_QUIT; ++other) {
      if (other != menu && shownItem(other) >= 0) {
        tmux_->Keys("Escape");
        if (!WaitUntil([&] { return shownItem(other) < 0; }, LONG_WAIT,
                       "another pull-down to close")) {
          return false;
        }
      }
    }
    tmux_->Keys(MENU_KEYS[menu]);
    if (!WaitUntil([&] { return shownItem(menu) == 0; }, LONG_WAIT, helpOf(menu, 0))) {
      return false;
    }
  }
  while (shownItem(menu) != item) {
    const int from = shownItem(menu);
    if (from < 0) return false;
    tmux_->Keys("Down");
    const int next = (from + 1) % static_cast<int>(help.size());
    if (!WaitUntil([&] { return shownItem(menu) == next; }, LONG_WAIT, helpOf(menu, next))) {
      return false;
    }
  }
  tmux_->Keys("Enter");
  return true;
}

bool SimFixture::WaitSelected(int row, int col, int width) {
  return WaitForCell(row, col + width - 1, [](const Cell& c) { return c.bg == ANSI_YELLOW; });
}

bool SimFixture::WaitEditing(int row, int col) {
  return WaitForCell(row, col,
                     [](const Cell& c) { return c.fg == ANSI_YELLOW && c.bg == ANSI_BLACK; });
}

bool SimFixture::WaitForNotice(const std::string& text) {
  if (!WaitForText(9, 31, text)) return false;
  const Cell inside = CellAt(9, 31), frame = CellAt(8, 30);
  return inside.fg == ANSI_YELLOW && inside.bg == ANSI_RED && frame.text == "┌" &&
         frame.bg == ANSI_RED;
}

bool SimFixture::ChooseZone(int zone) {
  constexpr int ROW = 4, COL = 34, WIDTH = 2;
  if (!WaitSelected(ROW, COL, WIDTH)) return false;
  const int item = zone + zone / 4;  // a separator after every four zones
  std::string keys;
  for (int i = 0; i < item; ++i) keys += " Down";
  if (!keys.empty()) tmux_->Keys(keys);
  if (!WaitSelected(ROW + item, COL, WIDTH)) return false;
  tmux_->Keys("Enter");
  return true;
}

std::vector<CellRow> SimFixture::Cells() { return ParseColouredScreen(tmux_->ScreenWithColours()); }

Cell SimFixture::CellAt(int row, int col) {
  const std::vector<CellRow> rows = Cells();
  if (row < 0 || row >= static_cast<int>(rows.size())) return Cell{};
  if (col < 0 || col >= static_cast<int>(rows[row].size())) return Cell{};
  return rows[row][col];
}

std::string SimFixture::Text(int row, int col, int count) {
  return CellsText(tmux_->Row(row), col, count);
}

bool SimFixture::WaitForText(int row, int col, const std::string& text,
                             std::chrono::milliseconds timeout) {
  const int count = CharCount(text);
  return WaitUntil(
      [&] { return CellsText(tmux_->Row(row), col, count) == text; }, timeout,
      "\"" + text + "\" at row " + std::to_string(row) + ", column " + std::to_string(col));
}

bool SimFixture::WaitForCell(int row, int col, const std::function<bool(const Cell&)>& match,
                             std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return match(CellAt(row, col)); }, timeout,
                   "the cell at row " + std::to_string(row) + ", column " + std::to_string(col) +
                       " to look as expected");
}

}  // namespace e2e
