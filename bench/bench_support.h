// Small helpers of the benchmark programs: a process's memory from /proc, a child process started
// with its standard output on a pipe, a program on a pseudo-terminal, medians, and the result lines
// that bench/run.sh turns into the table.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A field of /proc/PID/status in kB ("VmRSS", "VmHWM"), or −1.
inline long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
  }
  return -1;
}

// One row of the table: "RESULT|group|what|measured|goal|PASS or FAIL" (run.sh aligns them).
inline void Row(const char* group, const std::string& what, const std::string& measured,
                const std::string& goal, bool pass) {
  std::printf("RESULT|%s|%s|%s|%s|%s\n", group, what.c_str(), measured.c_str(), goal.c_str(),
              pass ? "PASS" : "FAIL");
  std::fflush(stdout);
}
// A row that only informs (no goal).
inline void InfoRow(const char* group, const std::string& what, const std::string& measured) {
  std::printf("RESULT|%s|%s|%s|-|-\n", group, what.c_str(), measured.c_str());
  std::fflush(stdout);
}

inline std::string Format(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// The median of values (the mean of the middle two for an even count); 0 for none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
inline double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Memory rows of a process, resident (VmRSS) and peak (VmHWM) in kB, against limitKb.
inline void MemoryRows(const std::string& name, long rssKb, long hwmKb, long limitKb) {
  const std::string goal = Format("< %.0f MB", limitKb / 1024.0);
  Row("memory", name + " VmRSS after start-up", Format("%.1f MB", rssKb / 1024.0), goal,
      rssKb >= 0 && rssKb < limitKb);
  Row("memory", name + " VmHWM after start-up", Format("%.1f MB", hwmKb / 1024.0), goal,
      hwmKb >= 0 && hwmKb < limitKb);
}

// A child process whose standard output is a pipe to this one; ended (SIGTERM) when destroyed.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // The first line of the child's output (without the newline); empty after timeoutMs.
  std::string FirstLine(int timeoutMs) {
    std::string line;
    while (true) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) return {};
      char c;
      if (read(out_, &c, 1) != 1) return {};
      if (c == '\n') return line;
      line += c;
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A program on a pseudo-terminal of 80 × 25 with TERM=xterm-256color, started in directory with
// the environment variables given; ended with SIGTERM when destroyed. Everything it writes to the
// terminal is kept.
class PtySession {
 public:
  PtySession(const std::string& program, const std::string& directory,
             const std::vector<std::pair<std::string, std::string>>& environment) {
    winsize size{25, 80, 0, 0};
    start_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtySession() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Keep reading: the program gives the terminal back before it ends.
      Collect(100, 2000);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool ok() const { return pid_ > 0 && master_ >= 0; }
  pid_t Pid() const { return pid_; }
  int Master() const { return master_; }
  Clock::time_point Start() const { return start_; }
  const std::string& All() const { return all_; }

  // Reads what comes within timeoutMs; the byte count (0 on a time-out).
  size_t ReadSome(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return 0;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return 0;
    all_.append(buf, static_cast<size_t>(n));
    return static_cast<size_t>(n);
  }
  // Bytes until the output has been quiet for quietMs (or maxMs have passed).
  size_t Collect(int quietMs, int maxMs) {
    const auto start = Clock::now();
    size_t total = 0;
    while (MsSince(start) < maxMs) {
      const size_t n = ReadSome(quietMs);
      if (n == 0) break;
      total += n;
    }
    return total;
  }
  // Bytes written during ms milliseconds.
  size_t CollectFor(int ms) {
    const auto start = Clock::now();
    size_t total = 0;
    for (double left = ms; left > 0; left = ms - MsSince(start)) {
      total += ReadSome(static_cast<int>(left) + 1);
    }
    return total;
  }
  // Reads until text has been written; the time from the start, or −1 after maxMs.
  double WaitFor(const std::string& text, int maxMs) {
    while (all_.find(text) == std::string::npos) {
      if (MsSince(start_) > maxMs) return -1;
      ReadSome(100);
    }
    return MsSince(start_);
  }
  // Sends keys as typed.
  bool Type(const std::string& keys) {
    return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }
  // Bytes of the full redraw that a resize to rows × 80 makes.
  size_t Resize(int rows, int quietMs) {
    winsize size{static_cast<unsigned short>(rows), 80, 0, 0};
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) return 0;
    return Collect(quietMs, 5000);
  }

 private:
  Clock::time_point start_;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string all_;
};

}  // namespace bench
