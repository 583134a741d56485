// kvt-sim: a simulated KVT gas monitor on a pseudo-terminal or a tty.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line/version_line.h"
#include "sim/monitor.h"
#include "sim/options.h"
#include "sim/pty_server.h"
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
  if (!options.pty && options.device.empty()) {
    return Fail("give --pty or --device PATH (--help shows the switches)", 2);
  }

  auto monitor = sim::Monitor::Create(
      options, 0, [](uint64_t) { return sim::HostLocalMs(); }, &error);
  if (!monitor) return Fail(error, 2);  // only a --load file that is no setup fails here
  if (options.trace) {
    monitor->SetTrace([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  }

  InstallSignals();
  int fd = -1;
  sim::PtyEndpoint pty;
  if (options.pty) {
    if (!sim::OpenPty(&pty, &error)) return Fail(error, 1);
    fd = pty.master;
    std::printf("%s\n", pty.path.c_str());
    std::fflush(stdout);
  } else if (!sim::OpenTtyDevice(options.device, &fd, &error)) {
    return Fail(error, 1);
  }

  const int code = sim::Serve(fd, options.pty, *monitor, &gStop, &error);
  if (options.pty) {
    sim::ClosePty(&pty);
  } else {
    close(fd);
  }
  if (code != 0) return Fail(error, code);
  return 0;
}
