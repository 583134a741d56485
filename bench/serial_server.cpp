// A status read through a device server against one on the pty itself, in one run: kvt-sim
// --pty --no-pacing (the line costs nothing, so what is left is the software's and the server's
// own cost), read directly, through ser2net in raw mode (tcp:) and through ser2net with RFC 2217
// (rfc2217:, a purge before each request and every 0xFF doubled). The program's own code on the
// host clock, as in kvt: the link, the UART and its backend, the safe points. The protocol's
// cost is RFC 2217's median less raw's.
// Prints what it measures, then one RESULT line per row of the performance table.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/link_on_port.h"
#include "link/link_result.h"

namespace {

constexpr int kReads = 200;
constexpr double kProtocolLimitUs = 500;
constexpr const char* kSer2net = "/usr/sbin/ser2net";

// A free port of the loopback interface.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0;
  close(fd);
  return ok ? ntohs(a.sin_port) : -1;
}

// The microseconds of each of kReads status reads on port, after one that opens the line; empty
// when a read fails.
std::vector<double> StatusReads(const std::string& port) {
  bench::LinkOnPort link(port);
  if (!link.ok()) return {};
  // The server may still be starting: the first read is tried for a few seconds.
  const auto start = bench::Clock::now();
  while (ReadStatus() != LINK_OK) {
    if (bench::MsSince(start) > 5000) return {};
  }
  std::vector<double> us;
  for (int i = 0; i < kReads; ++i) {
    const auto t = bench::Clock::now();
    if (ReadStatus() != LINK_OK) return {};
    us.push_back(bench::MsSince(t) * 1000.0);
  }
  return us;
}

}  // namespace

int main() {
  bench::Child sim({KVT_SIM_BINARY, "--pty", "--no-pacing"});
  const std::string pty = sim.FirstLine(5000);
  if (pty.empty()) {
    std::fprintf(stderr, "kvt-sim --pty did not start\n");
    return 1;
  }
  char dirTemplate[] = "/tmp/kvt-bench-ser2net-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  const int rawPort = FreePort(), rfcPort = FreePort();
  if (!dir || rawPort < 0 || rfcPort < 0 || rawPort == rfcPort) {
    std::fprintf(stderr, "no directory or no free ports\n");
    return 1;
  }
  const std::string config = std::string(dir) + "/ser2net.yaml";
  {
    std::ofstream out(config);
    out << "%YAML 1.1\n---\n"
        << "connection: &raw\n  accepter: tcp,127.0.0.1," << rawPort
        << "\n  connector: serialdev," << pty << ",19200n81,local\n"
        << "connection: &rfc2217\n  accepter: telnet(rfc2217),tcp,127.0.0.1," << rfcPort
        << "\n  connector: serialdev," << pty << ",9600n81,local\n";
  }
  int failed = 0;
  {
    bench::Child server({kSer2net, "-n", "-u", "-P", std::string(dir) + "/ser2net.pid", "-c",
                         config});
    struct Case {
      const char* what;
      std::string port;
      std::vector<double> us;
    } cases[] = {
        {"direct pty", pty, {}},
        {"ser2net raw (tcp:)", "tcp:127.0.0.1:" + std::to_string(rawPort), {}},
        {"ser2net RFC 2217 (rfc2217:)", "rfc2217:127.0.0.1:" + std::to_string(rfcPort), {}},
    };
    std::printf("%-30s %10s %10s\n", "status read, kvt-sim unpaced", "median us", "max us");
    for (Case& c : cases) {
      c.us = StatusReads(c.port);
      if (c.us.empty()) {
        std::printf("%-30s failed\n", c.what);
        ++failed;
        continue;
      }
      std::printf("%-30s %10.0f %10.0f\n", c.what, bench::Median(c.us), bench::Max(c.us));
    }
    for (const Case& c : cases) {
      if (c.us.empty()) continue;
      bench::InfoRow("link", bench::Format("status read (unpaced), %s, median", c.what),
                     bench::Format("%.0f us", bench::Median(c.us)));
    }
    if (!cases[1].us.empty() && !cases[2].us.empty()) {
      const double cost = bench::Median(cases[2].us) - bench::Median(cases[1].us);
      bench::Row("link", "RFC 2217's cost on a status read (its median less raw's)",
                 bench::Format("%.0f us", cost), bench::Format("< %.0f us", kProtocolLimitUs),
                 cost < kProtocolLimitUs);
    }
  }
  std::remove((std::string(dir) + "/ser2net.pid").c_str());
  std::remove(config.c_str());
  rmdir(dir);
  return failed == 0 ? 0 : 1;
}
