#include "serve_processes.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <regex>

#include "process_handles.h"
#include "sim_fixture.h"
#include "tmux_session.h"

namespace e2e {

ChildProcess::ChildProcess(const std::string& command, const std::string& outPath,
                           const std::string& errPath)
    : outPath_(outPath), errPath_(errPath) {
  const std::string line =
      "exec " + command + " >" + ShellQuote(outPath) + " 2>" + ShellQuote(errPath) + " </dev/null";
  KeepChildrenWaitable();
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ > 0) pidfd_ = PidfdOpen(pid_);
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Running() {
  if (pid_ < 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  pid_ = -1;
  close(pidfd_);
  pidfd_ = -1;
  return false;
}

bool ChildProcess::Signal(int signal) { return Running() && PidfdSignal(pidfd_, signal) == 0; }

int ChildProcess::Stop(std::chrono::milliseconds timeout) {
  if (!Running()) return status_;
  PidfdSignal(pidfd_, SIGTERM);
  pollfd p{pidfd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) == 0) PidfdSignal(pidfd_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  pid_ = -1;
  close(pidfd_);
  pidfd_ = -1;
  return status_;
}

std::string ChildProcess::Out() const { return ReadFile(outPath_); }
std::string ChildProcess::Err() const { return ReadFile(errPath_); }

TcpSim::TcpSim(const std::string& dir, const std::string& name, const std::string& switches,
               int port)
    : process_(ShellQuote(BinaryDir() + "/kvt-sim") + " --tcp 127.0.0.1:" + std::to_string(port) +
                   " --trace " + switches,
               dir + "/" + name + ".out", dir + "/" + name + ".trace") {
  WaitUntil(
      [&] {
        const std::string out = process_.Out();
        const size_t end = out.find('\n');
        if (end != std::string::npos) port_ = out.substr(0, end);
        return !port_.empty() || !process_.Running();
      },
      LONG_WAIT, "kvt-sim to print its port");
}

ServeProcess::ServeProcess(const std::string& dir, const std::string& sitesPath,
                           const std::string& args)
    : process_(ShellQuote(BinaryDir() + "/kvtctl") + " serve --listen 127.0.0.1:0 --sites " +
                   ShellQuote(sitesPath) + " " + args,
               dir + "/serve.out", dir + "/serve.log") {
  static const std::regex kListening("listening on (https?://127\\.0\\.0\\.1:[0-9]+)");
  WaitUntil(
      [&] {
        std::smatch m;
        const std::string log = process_.Err();
        if (std::regex_search(log, m, kListening)) url_ = m[1];
        return !url_.empty() || !process_.Running();
      },
      LONG_WAIT, "kvtctl serve to listen");
}

HttpResult HttpGet(const std::string& url, const std::string& curlArgs) {
  const std::string out = Run("curl -s --max-time 30 -w '\\n%{http_code}' " + curlArgs + " " +
                              ShellQuote(url) + " 2>&1; true");
  HttpResult result;
  const size_t last = out.rfind('\n');
  if (last == std::string::npos) return result;
  result.status = std::atoi(out.c_str() + last + 1);
  result.body = out.substr(0, last);
  return result;
}

int FreeTcpPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace e2e
