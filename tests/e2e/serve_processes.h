// The processes of kvtctl serve's tests: kvt-sim on TCP, kvtctl serve, Prometheus; each a child
// of the test in its own process group, its outputs in files of the test's directory, signalled
// through its pidfd only; and HTTP requests made with curl.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace e2e {

class ChildProcess {
 public:
  // Runs the shell command (exec'd, so the child is the program) with standard output and error
  // into outPath and errPath.
  ChildProcess(const std::string& command, const std::string& outPath, const std::string& errPath);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running();
  bool Signal(int signal);
  // SIGTERM, then SIGKILL after timeout; the exit status (128 + n for signal n), -1 when none.
  int Stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  pid_t Pid() const { return pid_; }
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int status_ = -1;
  std::string outPath_, errPath_;
};

// kvt-sim --tcp 127.0.0.1:PORT --trace SWITCHES (PORT 0: a free one); Port() the tcp:HOST:PORT
// it printed, empty when it did not start.
class TcpSim {
 public:
  TcpSim(const std::string& dir, const std::string& name, const std::string& switches,
         int port = 0);
  const std::string& Port() const { return port_; }
  std::string Trace() const { return process_.Err(); }
  int Stop() { return process_.Stop(); }

 private:
  ChildProcess process_;
  std::string port_;
};

// kvtctl serve --listen 127.0.0.1:0 --sites SITES ARGS; Url() http(s)://127.0.0.1:PORT once it
// logged that it listens, empty when it did not.
class ServeProcess {
 public:
  ServeProcess(const std::string& dir, const std::string& sitesPath, const std::string& args = "");
  const std::string& Url() const { return url_; }
  std::string Log() const { return process_.Err(); }
  ChildProcess& Process() { return process_; }

 private:
  ChildProcess process_;
  std::string url_;
};

struct HttpResult {
  int status = 0;  // 0: no answer
  std::string body;
};
// curl -s [curlArgs] URL.
HttpResult HttpGet(const std::string& url, const std::string& curlArgs = "");

// A TCP port that nothing listened on a moment ago.
int FreeTcpPort();

}  // namespace e2e
