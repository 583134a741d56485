// A program a test starts through the shell, in its own process group, ended with the test
// however that ends, and signalled through its process handle only (process_handles.h).
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

class ChildProcess {
 public:
  // name: how failures call it ("kvt-sim"); command: a shell command line, run with exec.
  ChildProcess(std::string name, const std::string& command);
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // How it ended ("ended by signal 9 (Killed)"); empty while it runs or once stopped.
  std::string EndedHow() const;
  // SIGTERM, and SIGKILL if it does not end. One that has ended before (killed from outside,
  // crashed) fails the test.
  void Stop();
  // Waits for one that ended by itself, without failing the test.
  void Reap();
  // Sends it signal (SIGHUP: a server reads its files again); false when it has ended.
  bool Signal(int signal);

 private:
  std::string name_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
};

}  // namespace e2e
