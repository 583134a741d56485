// Small helpers of the benchmark programs: a process's memory from /proc, a child process started
// with its standard output on a pipe, and the result lines that bench/run.sh turns into the table.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

}  // namespace bench
