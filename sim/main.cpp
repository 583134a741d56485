// kvt-sim: simulated KVT gas monitors on a pseudo-terminal, a tty or a TCP port.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line/version_line.h"
#include "sim/line.h"
#include "sim/line_server.h"
#include "sim/options.h"
#include "sim/pty_server.h"
#include "sim/tcp_listener.h"
#include "sim/wall_clock.h"

namespace {

volatile sig_atomic_t gStop = 0;

void OnStopSignal(int) { gStop = 1; }

void InstallSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll returns at once
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "kvt-sim: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  sim::SimOptions options;
  std::string error;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!sim::ParseSimOptions(args, &options, &error)) {
    return Fail(error + " (--help shows the switches)", 2);
  }
  if (options.help) {
    std::fputs(sim::SimUsage(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(VersionLine("kvt-sim").c_str(), stdout);
    return 0;
  }
  if (!options.pty && options.device.empty() && options.tcp.empty()) {
    return Fail("give --pty, --device PATH or --tcp [HOST:]PORT (--help shows the switches)", 2);
  }

  auto line = sim::Line::Create(
      options, 0, [](uint64_t) { return sim::HostLocalMs(); }, &error);
  if (!line) return Fail(error, 2);  // only a --load file that is no setup fails here
  if (options.trace) {
    line->SetTrace([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  }

  InstallSignals();
  sim::LineEndpoint endpoint;
  sim::PtyEndpoint pty;
  if (options.pty) {
    if (!sim::OpenPty(&pty, &error)) return Fail(error, 1);
    endpoint.fd = pty.master;
    endpoint.isPty = true;
    std::printf("%s\n", pty.path.c_str());
  } else if (!options.tcp.empty()) {
    std::string name;
    if (!sim::OpenTcpListener(options.tcp, &endpoint.listener, &name, &error)) {
      return Fail(error, 1);
    }
    std::printf("%s\n", name.c_str());
  } else if (!sim::OpenTtyDevice(options.device, &endpoint.fd, &error)) {
    return Fail(error, 1);
  }
  std::fflush(stdout);

  const int code = sim::Serve(&endpoint, *line, &gStop, &error);
  if (options.pty) {
    sim::ClosePty(&pty);
  } else if (endpoint.listener >= 0) {
    close(endpoint.listener);
  } else {
    close(endpoint.fd);
  }
  if (code != 0) return Fail(error, code);
  return 0;
}
