#include "sim_fixture.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);
// Longer than the program's pause before it opens a lost device again (1 s), with room for a
// loaded machine on which it notices the loss late.
constexpr auto REOPEN_INTERVAL = std::chrono::milliseconds(2500);

std::string FirstLine(const std::string& text) {
  const size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(0, end);
}

}  // namespace

bool WaitUntil(const std::function<bool()>& check, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
}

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

std::function<bool(const Frame&)> IsRequest(int function, int reg) {
  return [=](const Frame& f) { return f.Function() == function && f.Register() == reg; };
}

SimProcess::SimProcess(const std::string& outPath, const std::string& tracePath,
                       const std::string& switches)
    : tracePath_(tracePath) {
  const std::string command = "exec " + ShellQuote(BinaryDir() + "/kvt-sim") + " --pty --trace " +
                              switches + " >" + ShellQuote(outPath) + " 2>" + ShellQuote(tracePath);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // its own group: a signal to the test does not reach it, nor its to us
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // and it ends with the test, however that ends
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) return;
  WaitUntil(
      [&] {
        ptyPath_ = FirstLine(ReadFile(outPath));
        int status = 0;
        if (ptyPath_.empty() && waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;  // it ended: bad switches
          return true;
        }
        return !ptyPath_.empty();
      },
      std::chrono::seconds(30));
}

SimProcess::~SimProcess() { Stop(); }

void SimProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  const bool ended =
      WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(10));
  if (!ended) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

SimFixture::SimFixture(const std::string& name, const KvtRun& run) {
  dir_ = MakeTempDir(name);
  StartSim(run.simSwitches);
  tmux_ = std::make_unique<TmuxSession>(name, KvtCommand(run), run.columns, run.rows, run.term);
}

SimFixture::~SimFixture() {
  tmux_.reset();  // the program ends with its terminal
  sims_.clear();
  Run("rm -rf " + ShellQuote(dir_));
}

std::string SimFixture::KvtCommand(const KvtRun& run) const {
  const std::string port = ShellQuote(Port());
  const std::string ports =
      run.secondPort ? "KVT_COM1=none KVT_COM2=" + port : "KVT_COM1=" + port + " KVT_COM2=none";
  return "cd " + ShellQuote(dir_) + " && " + ports + " " + ShellQuote(BinaryDir() + "/kvt") + " " +
         run.args + "; echo EXIT=$?; exec sleep 600";
}

bool SimFixture::StartSim(const std::string& switches) {
  // The program tries a lost device again at most once a second; the new one takes the line
  // only when the program's next request will open it.
  std::this_thread::sleep_until(stoppedAt_ + REOPEN_INTERVAL);
  const std::string tag = std::to_string(sims_.size());
  sims_.push_back(std::make_unique<SimProcess>(dir_ + "/.sim" + tag + ".out",
                                               dir_ + "/.sim" + tag + ".trace", switches));
  sim_ = sims_.back().get();
  if (sim_->PtyPath().empty()) return false;
  return PointPortAt(sim_->PtyPath());
}

std::string SimFixture::AnswerBlock(int reg, bool latest) const {
  const std::vector<Frame> frames = Frames();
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

std::string SimFixture::SetupFileImage() const {
  std::string image;
  for (int reg : {16, 18, 20, 25, 22, 17}) image += AnswerBlock(reg);
  return image;
}

void SimFixture::StopSim() {
  if (sim_) sim_->Stop();
  stoppedAt_ = std::chrono::steady_clock::now();
  // Like an unplugged adapter whose device node is gone; and the pty's number, free now, may
  // be given to another test's simulator.
  PointPortAt(dir_ + "/.unplugged");
}

bool SimFixture::PointPortAt(const std::string& target) {
  const std::string link = Port(), fresh = Port() + ".new";
  unlink(fresh.c_str());
  if (symlink(target.c_str(), fresh.c_str()) != 0) return false;
  return rename(fresh.c_str(), link.c_str()) == 0;
}

bool SimFixture::WaitForMenu(std::chrono::milliseconds timeout) {
  return tmux_->WaitFor("Store, retrieve and erase data files on disk", timeout);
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
      timeout);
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
  if (shownItem(menu) < 0) {
    for (int other = MENU_FILE; other <= MENU_QUIT; ++other) {
      if (other != menu && shownItem(other) >= 0) {
        tmux_->Keys("Escape");
        if (!WaitUntil([&] { return shownItem(other) < 0; })) return false;
      }
    }
    tmux_->Keys(MENU_KEYS[menu]);
    if (!WaitUntil([&] { return shownItem(menu) == 0; })) return false;
  }
  while (shownItem(menu) != item) {
    const int from = shownItem(menu);
    if (from < 0) return false;
    tmux_->Keys("Down");
    const int next = (from + 1) % static_cast<int>(help.size());
    if (!WaitUntil([&] { return shownItem(menu) == next; })) return false;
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
  return WaitUntil([&] { return CellsText(tmux_->Row(row), col, count) == text; }, timeout);
}

bool SimFixture::WaitForCell(int row, int col, const std::function<bool(const Cell&)>& match,
                             std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return match(CellAt(row, col)); }, timeout);
}

}  // namespace e2e
