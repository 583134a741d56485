#include "tmux_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "process_handles.h"

namespace e2e {
namespace {

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);
// Unsets the variables of the user's environment that would change what the program does, and
// keeps the programs from writing a session log in the home of whoever runs the tests (a test of
// the log names its own).
const std::string UNSET_VARIABLES =
    "unset $(env | sed -n 's/^\\(KVT_[A-Za-z0-9_]*\\)=.*/\\1/p') NO_COLOR LC_ALL LC_CTYPE; "
    "export KVT_SESSION_LOG=off; ";

struct Finished {
  int status = -1;
  std::string out, err;
};

// Runs command under sh with standard input from /dev/null, gathering both outputs.
Finished Execute(const std::string& command) {
  Finished result;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    result.err = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    result.err = std::string("pipe: ") + std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return result;
  }
  KeepChildrenWaitable();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    result.err = std::string("fork: ") + std::strerror(errno);
    close(out[0]);
    close(err[0]);
    return result;
  }
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  return result;
}

// A name as it may stand in a path: letters, digits, - and _, at most 40 of them.
std::string PathPart(const std::string& name) {
  std::string part;
  for (char c : name.substr(0, 40)) {
    part += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  }
  return part;
}

// Removes path and all below it, making each directory writable first (a test may have taken
// that away); the first error is returned, empty when all went.
std::string RemoveTree(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);
    DIR* dir = opendir(path.c_str());
    if (!dir) return path + ": " + std::strerror(errno);
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(dir);
    std::string error;
    for (const std::string& n : names) {
      const std::string e = RemoveTree(path + "/" + n);
      if (error.empty()) error = e;
    }
    if (rmdir(path.c_str()) != 0 && error.empty()) error = path + ": " + std::strerror(errno);
    return error;
  }
  return unlink(path.c_str()) == 0 ? std::string() : path + ": " + std::strerror(errno);
}

// The directories MakeTempDir made and RemoveTempDir has not removed yet.
std::set<std::string>& MadeDirs() {
  static std::set<std::string> dirs;
  return dirs;
}

std::vector<std::pair<const void*, std::function<std::string()>>>& WaitReports() {
  static std::vector<std::pair<const void*, std::function<std::string()>>> reports;
  return reports;
}

// The parent's pid and the name of process pid, from /proc; false when it is gone.
bool ProcessParentAndName(int pid, int* parent, std::string* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  *name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  return static_cast<bool>(rest >> state >> *parent);
}

}  // namespace

int RunStatus(const std::string& command, std::string* out, std::string* err) {
  Finished f = Execute(command);
  if (out) *out = std::move(f.out);
  if (err) *err = std::move(f.err);
  return f.status;
}

std::string Run(const std::string& command) {
  Finished f = Execute(command);
  if (f.status != 0) {
    ADD_FAILURE() << "command failed with exit status " << f.status << ": " << command << "\n"
                  << f.err;
  }
  return f.out;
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

std::string MakeTempDir(const std::string& name, const std::string& parent) {
  std::string path = parent + "/kvt-e2e-" + PathPart(name) + "-XXXXXX";
  if (!mkdtemp(path.data())) {
    throw std::runtime_error("cannot make a directory like " + path + ": " + std::strerror(errno));
  }
  MadeDirs().insert(path);
  return path;
}

void RemoveTempDir(const std::string& dir) {
  if (MadeDirs().erase(dir) == 0) {
    ADD_FAILURE() << "not a directory MakeTempDir made, left alone: \"" << dir << "\"";
    return;
  }
  const std::string error = RemoveTree(dir);
  if (!error.empty()) ADD_FAILURE() << "cannot remove " << dir << ": " << error;
}

void AddWaitReport(const void* owner, std::function<std::string()> report) {
  WaitReports().emplace_back(owner, std::move(report));
}

void RemoveWaitReport(const void* owner) {
  auto& reports = WaitReports();
  for (auto it = reports.begin(); it != reports.end();) {
    it = it->first == owner ? reports.erase(it) : it + 1;
  }
}

bool WaitUntil(const std::function<bool()>& check, std::chrono::milliseconds timeout,
               const std::string& what) {
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() - start >= timeout) break;
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
  std::ostringstream report;
  report << "e2e: waited " << timeout.count() / 1000.0 << " s for " << what << ": not seen\n";
  // A copy: a report may run a command whose failure ends in another wait's report.
  const auto reports = WaitReports();
  for (const auto& [owner, section] : reports) report << section();
  std::cout << report.str() << std::flush;
  return false;
}

TmuxSession::TmuxSession(const std::string& name, const std::string& command, int columns, int rows,
                         const std::string& term)
    : name_(name) {
  // The user's own NO_COLOR would turn every colour check monochrome: a test that wants it
  // sets it in its command.
  unsetenv("NO_COLOR");
  dir_ = MakeTempDir("tmux-" + name);
  socket_ = dir_ + "/socket";
  // Set before the window opens, so that they hold from the program's first moment.
  const std::string config = dir_ + "/tmux.conf";
  if (!(std::ofstream(config) << "set-option -g status off\nset-option -g remain-on-exit on\n")) {
    ADD_FAILURE() << "cannot write " << config;
  }
  std::ostringstream args;
  // The window starts in the session's directory, so that what its program writes where it
  // runs meets no other test's files, and in the same environment whoever runs the tests:
  // none of the variables that steer the program, a UTF-8 locale. A command sets its own.
  args << "-f " << ShellQuote(config) << " new-session -d -x " << columns << " -y " << rows
       << " -c " << ShellQuote(dir_) << " -s main "
       << ShellQuote(UNSET_VARIABLES + "LANG=C.UTF-8 TERM=" + term + " exec sh -c " +
                     ShellQuote(command));
  Tmux(args.str());
  AddWaitReport(this, [this] {
    std::ostringstream out;
    out << "--- the screen of session " << name_ << " ---\n";
    if (broken_) return out.str() + "(its tmux server is gone)\n";
    const std::vector<std::string> rows = Screen();
    for (size_t r = 0; r < rows.size(); ++r) {
      char number[24];
      std::snprintf(number, sizeof number, "%2zu|", r);
      out << number << rows[r] << "\n";
    }
    return out.str();
  });
}

TmuxSession::~TmuxSession() {
  RemoveWaitReport(this);
  if (!broken_) Tmux("kill-server");
  RemoveTempDir(dir_);
}

std::string TmuxSession::Tmux(const std::string& args) {
  if (broken_) return {};
  Finished f = Execute("tmux -S " + ShellQuote(socket_) + " " + args);
  if (f.status != 0) {
    broken_ = true;
    ADD_FAILURE() << "tmux of session " << name_ << " failed with exit status " << f.status
                  << ": tmux " << args << "\n"
                  << f.err;
  }
  return f.out;
}

void TmuxSession::Keys(const std::string& keys) {
  std::istringstream in(keys);
  std::string args, key;
  while (in >> key) {
    // A word that ends in ; would end the tmux command: \; is the key itself.
    if (key.back() == ';') key.insert(key.size() - 1, "\\");
    args += " " + ShellQuote(key);
  }
  if (!args.empty()) Tmux("send-keys -t main" + args);
}

void TmuxSession::Literal(const std::string& text) {
  // As bytes in hexadecimal: no byte is taken for a key name or a command separator.
  std::string args;
  for (unsigned char c : text) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", c);
    args += hex;
  }
  if (!args.empty()) Tmux("send-keys -t main -H" + args);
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
  return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : std::string();
}

// A session whose server is gone ends the wait at once: nothing can show any more.
bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const bool seen =
      WaitUntil([&] { return broken_ || ScreenText().find(text) != std::string::npos; }, timeout,
                "\"" + text + "\" on the screen of " + name_);
  return seen && !broken_;
}

bool TmuxSession::WaitForGone(const std::string& text, std::chrono::milliseconds timeout) {
  const bool gone =
      WaitUntil([&] { return broken_ || ScreenText().find(text) == std::string::npos; }, timeout,
                "\"" + text + "\" to leave the screen of " + name_);
  return gone && !broken_;
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxSession::Format(const std::string& format) {
  std::string value = Tmux("display-message -p -t main " + ShellQuote(format));
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

void TmuxSession::SetWindowOption(const std::string& option, const std::string& value) {
  Tmux("set-option -w -t main " + ShellQuote(option) + " " + ShellQuote(value));
}

bool TmuxSession::Alive() {
  return Tmux("list-panes -t main -F '#{pane_dead}'").find('0') != std::string::npos;
}

int TmuxSession::ChildPid(const std::string& name) {
  const int shell = std::atoi(Tmux("display-message -p -t main '#{pane_pid}'").c_str());
  if (shell <= 0) return -1;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  int found = -1;
  while (dirent* e = readdir(proc)) {
    const int pid = std::atoi(e->d_name);
    int parent = 0;
    std::string comm;
    if (pid > 0 && ProcessParentAndName(pid, &parent, &comm) && parent == shell && comm == name) {
      found = pid;
      break;
    }
  }
  closedir(proc);
  return found;
}

bool TmuxSession::SignalChild(const std::string& name, int signal) {
  const int pid = ChildPid(name);
  if (pid <= 0) {
    ADD_FAILURE() << "no process " << name << " runs in session " << name_;
    return false;
  }
  const int fd = PidfdOpen(pid);
  if (fd < 0) {
    ADD_FAILURE() << "pidfd_open of " << name << " (" << pid << "): " << std::strerror(errno);
    return false;
  }
  // The pidfd holds the process it was opened on: if that is still our child, it is the one.
  int parent = 0;
  std::string comm;
  const bool same = ChildPid(name) == pid && ProcessParentAndName(pid, &parent, &comm);
  const bool sent = same && PidfdSignal(fd, signal) == 0;
  const int error = errno;
  close(fd);
  if (!sent) {
    ADD_FAILURE() << "cannot signal " << name << " (" << pid << ")"
                  << (same ? std::string(": ") + std::strerror(error) : ": it ended");
  }
  return sent;
}

}  // namespace e2e
