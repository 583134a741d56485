// The processes a test starts, and only those, are signalled: through process handles (pidfds),
// which reach the process they were opened on or none, never another process that was given
// the same pid later. Called through syscall(): the C library's header declares them without
// C linkage in some versions.
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace e2e {

inline int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

inline int PidfdSignal(int pidfd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// Before a fork: a child stays until it is waited for. With SIGCHLD ignored (a disposition the
// test may inherit from whoever started it) the kernel would reap it at once, and its pid could
// go to another process before the test opens its handle.
inline void KeepChildrenWaitable() {
  struct sigaction current {};
  sigaction(SIGCHLD, nullptr, &current);
  if (current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT)) {
    signal(SIGCHLD, SIG_DFL);
  }
}

}  // namespace e2e
