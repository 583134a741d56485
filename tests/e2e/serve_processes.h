// The processes of kvtctl serve's tests beside kvt-sim (SimProcess with "--tcp"): kvtctl serve
// itself and Prometheus, children of the test (child_process.h) with their outputs in files of
// the test's directory; and HTTP requests made with curl.
#pragma once

#include <memory>
#include <string>

#include "child_process.h"

namespace e2e {

// kvtctl serve --listen 127.0.0.1:0 --sites SITES ARGS; Url() http(s)://127.0.0.1:PORT once it
// logged that it listens, empty when it did not.
class ServeProcess {
 public:
  ServeProcess(const std::string& dir, const std::string& sitesPath, const std::string& args = "");
  const std::string& Url() const { return url_; }
  std::string Log() const;
  bool Signal(int signal) { return process_.Signal(signal); }
  // SIGTERM, and how it ended ("ended with exit status 0"); how it ended by itself when it had.
  std::string StopHow();

 private:
  std::string logPath_;
  ChildProcess process_;
  std::string url_;
};

// prometheus with the config file and its data in dir, on a port free a moment ago (another is
// tried when one was taken meanwhile). Url() empty when it did not get ready.
class PrometheusProcess {
 public:
  PrometheusProcess(const std::string& dir, const std::string& configPath);
  const std::string& Url() const { return url_; }
  std::string Log() const;
  void Stop();

 private:
  std::string logPath_;
  std::unique_ptr<ChildProcess> process_;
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
