#include "child_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "process_handles.h"
#include "tmux_session.h"

namespace e2e {
namespace {

// Waits until the process behind pidfd has ended, at most timeout; true when it has.
bool WaitForExit(int pidfd, std::chrono::milliseconds timeout) {
  pollfd p{pidfd, POLLIN, 0};
  int ready;
  while ((ready = poll(&p, 1, static_cast<int>(timeout.count()))) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

}  // namespace

ChildProcess::ChildProcess(std::string name, const std::string& command) : name_(std::move(name)) {
  const std::string line = "exec " + command;
  KeepChildrenWaitable();
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // its own group: a signal to the test does not reach it, nor its to us
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // and it ends with the test, however that ends
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  // Our child, not yet waited for: its pid cannot have gone to another process.
  pidfd_ = PidfdOpen(pid_);
  if (pidfd_ < 0) {
    ADD_FAILURE() << "pidfd_open of " << name_ << ": " << std::strerror(errno);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

std::string ChildProcess::EndedHow() const {
  if (pid_ <= 0 || !WaitForExit(pidfd_, std::chrono::milliseconds(0))) return {};
  siginfo_t info{};
  // WNOWAIT: looked at, left to be waited for.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return "ended";
  }
  if (info.si_code == CLD_EXITED) return "ended with exit status " + std::to_string(info.si_status);
  return std::string("ended by signal ") + std::to_string(info.si_status) + " (" +
         strsignal(info.si_status) + ")";
}

bool ChildProcess::Signal(int signal) {
  return pid_ > 0 && EndedHow().empty() && PidfdSignal(pidfd_, signal) == 0;
}

void ChildProcess::Reap() {
  if (pid_ <= 0) return;
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(pidfd_);
  pidfd_ = -1;
  pid_ = -1;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  // Only this test stops its child: one that has ended already was ended from outside (another
  // program on the machine) or crashed, and what the test saw since is not the program's doing.
  const std::string ended = EndedHow();
  if (!ended.empty()) {
    ADD_FAILURE() << name_ << " " << ended << " before the test stopped it";
  } else if (PidfdSignal(pidfd_, SIGTERM) != 0) {
    ADD_FAILURE() << "cannot stop " << name_ << ": " << std::strerror(errno);
  } else if (PidfdSignal(pidfd_, SIGCONT), !WaitForExit(pidfd_, LONG_WAIT)) {  // a paused one too
    ADD_FAILURE() << name_ << " did not end on SIGTERM";
    PidfdSignal(pidfd_, SIGKILL);
  }
  Reap();
}

}  // namespace e2e
