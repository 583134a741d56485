#include "serve_processes.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <regex>

#include "sim_fixture.h"
#include "tmux_session.h"

namespace e2e {

ServeProcess::ServeProcess(const std::string& dir, const std::string& sitesPath,
                           const std::string& args)
    : logPath_(dir + "/serve.log"),
      process_("kvtctl serve", ShellQuote(BinaryDir() + "/kvtctl") +
                                   " serve --listen 127.0.0.1:0 --sites " + ShellQuote(sitesPath) +
                                   " " + args + " >/dev/null 2>" + ShellQuote(logPath_) +
                                   " </dev/null") {
  static const std::regex kListening("listening on (https?://127\\.0\\.0\\.1:[0-9]+)");
  WaitUntil(
      [&] {
        std::smatch m;
        const std::string log = Log();
        if (std::regex_search(log, m, kListening)) url_ = m[1];
        return !url_.empty() || !process_.EndedHow().empty();
      },
      LONG_WAIT, "kvtctl serve to listen");
}

std::string ServeProcess::Log() const { return ReadFile(logPath_); }

std::string ServeProcess::StopHow() {
  process_.Signal(SIGTERM);
  WaitUntil([&] { return !process_.EndedHow().empty(); }, LONG_WAIT, "kvtctl serve to end");
  const std::string how = process_.EndedHow();
  process_.Reap();
  return how;
}

PrometheusProcess::PrometheusProcess(const std::string& dir, const std::string& configPath)
    : logPath_(dir + "/prometheus.log") {
  for (int attempt = 0; attempt < 3 && url_.empty(); ++attempt) {
    if (process_) {
      process_->Reap();  // it ended: its port was taken
      process_.reset();
    }
    const std::string address = "127.0.0.1:" + std::to_string(FreeTcpPort());
    process_ = std::make_unique<ChildProcess>(
        "prometheus", "prometheus --config.file=" + ShellQuote(configPath) +
                          " --storage.tsdb.path=" + ShellQuote(dir + "/data") +
                          " --web.listen-address=" + address + " --log.level=warn >/dev/null 2>>" +
                          ShellQuote(logPath_) + " </dev/null");
    WaitUntil([&] {
      return !process_->EndedHow().empty() ||
             HttpGet("http://" + address + "/-/ready").status == 200;
    });
    if (process_->EndedHow().empty()) url_ = "http://" + address;
  }
}

std::string PrometheusProcess::Log() const { return ReadFile(logPath_); }

void PrometheusProcess::Stop() {
  if (process_) process_->Stop();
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
