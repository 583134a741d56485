// ser2net (the Debian package) in front of a device, as a device server stands in front of a
// monitor: one connection per accepter kind, each on a free port of the loopback interface, the
// device preset to 9600 baud 8N1 as the server's configuration names it. Its configuration,
// pid file and log lie in the test's directory; only the ser2net it started is signalled.
#pragma once

#include <memory>
#include <string>

#include "child_process.h"

namespace e2e {

class Ser2netServer {
 public:
  enum Accepter { RAW, RFC2217, TELNET };  // tcp, telnet(rfc2217),tcp and telnet,tcp
  static constexpr const char* PROGRAM = "/usr/sbin/ser2net";

  // Started, and listening on every port once Started() is true.
  Ser2netServer(const std::string& dir, const std::string& device);
  bool Started() const { return process_ != nullptr; }
  int Port(Accepter accepter) const { return ports_[accepter]; }
  // The port as the programs name it: "tcp:127.0.0.1:PORT" (scheme "tcp:") or "rfc2217:…".
  std::string Name(Accepter accepter, const std::string& scheme = "tcp:") const;

  // A restart, as a device server's power cycle: it goes away, then comes back on the same
  // ports. Start returns once it listens again; false when it does not.
  void Stop();
  bool Start();
  // What it wrote (its standard output and error), for a failed wait.
  std::string Log() const;

 private:
  std::string dir_;
  int ports_[3] = {};
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace e2e
