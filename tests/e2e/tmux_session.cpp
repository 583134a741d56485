#include "tmux_session.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace e2e {

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf{};
  size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

std::string ShellQuote(const std::string& text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

std::string BinaryDir() { return KVT_BINARY_DIR; }

std::string MakeTempDir(const std::string& name) {
  std::string templ = "/tmp/kvt-e2e-" + name + "-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? dir : "/tmp";
}

TmuxSession::TmuxSession(const std::string& name, const std::string& command, int columns,
                         int rows, const std::string& term) {
  socket_ = "kvt-e2e-" + name + "-" + std::to_string(getpid());
  Tmux("kill-server 2>/dev/null");
  std::ostringstream args;
  args << "-f /dev/null new-session -d -x " << columns << " -y " << rows << " -s main "
       << ShellQuote("TERM=" + term + " exec sh -c " + ShellQuote(command));
  Tmux(args.str());
  Tmux("set-option -g remain-on-exit on");
  Tmux("set-option -g status off");
}

TmuxSession::~TmuxSession() {
  // kill-server leaves the socket file behind (tmux 3.3): removed here, or every run adds some.
  std::string socketPath = Tmux("display-message -p -t main '#{socket_path}' 2>/dev/null");
  while (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
  Tmux("kill-server 2>/dev/null");
  if (!socketPath.empty()) unlink(socketPath.c_str());
}

std::string TmuxSession::Tmux(const std::string& args) {
  return Run("tmux -L " + socket_ + " " + args);
}

void TmuxSession::Keys(const std::string& keys) { Tmux("send-keys -t main " + keys); }
void TmuxSession::Literal(const std::string& text) {
  Tmux("send-keys -t main -l " + ShellQuote(text));
}

std::vector<std::string> TmuxSession::Screen() {
  std::vector<std::string> rows;
  std::istringstream in(ScreenText());
  std::string line;
  while (std::getline(in, line)) rows.push_back(line);
  return rows;
}

std::string TmuxSession::ScreenText() { return Tmux("capture-pane -p -t main"); }
std::string TmuxSession::ScreenWithColours() { return Tmux("capture-pane -p -e -t main"); }

std::string TmuxSession::Row(int row) {
  const auto rows = Screen();
  return row < static_cast<int>(rows.size()) ? rows[row] : std::string();
}

bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (ScreenText().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxSession::WaitForGone(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (ScreenText().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

bool TmuxSession::Alive() {
  return Tmux("list-panes -t main -F '#{pane_dead}'").find('0') != std::string::npos;
}

}  // namespace e2e
