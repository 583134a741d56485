// kvtctl: the KVT monitor from the command line, over kvt's link, blocks and files.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ctl/command_line.h"
#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/session.h"
#include "pc/host/serial_backend.h"
#include "pc/machine.h"
#include "sim/options.h"
#include "sim/sim_backend.h"

namespace {

struct CommandRun {
  const char* name;
  int (*run)(const CtlOptions&);
  bool link;  // runs in a session with the monitor
};

const CommandRun kRuns[] = {
    {"trend", RunTrend, true},     {"hold", RunHold, true}, {"release", RunRelease, true},
    {"service", RunService, true}, {"clock", RunClock, true}, {"ack", RunAck, true},
};

// A terminating signal while the machine runs ends the program at the next safe point, with the
// port given back as it was.
void OnTerminatingSignal(int sig) { pc::RequestTermination(sig); }

void InstallSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminatingSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::getenv("KVT_COM1"));
  switch (parsed.action) {
    case CommandLineAction::HELP:
    case CommandLineAction::VERSION:
      std::fputs(parsed.text.c_str(), stdout);
      return EXIT_DONE;
    case CommandLineAction::USAGE:
      std::fputs(parsed.text.c_str(), stderr);
      return EXIT_USAGE;
    case CommandLineAction::RUN:
      break;
  }
  const CtlOptions& options = parsed.options;
  const CommandRun* command = nullptr;
  for (const CommandRun& run : kRuns) {
    if (options.command == run.name) command = &run;
  }
  if (!command) {
    std::fprintf(stderr, "kvtctl: %s: not built yet\n", options.command.c_str());
    return EXIT_USAGE;
  }
  if (!command->link) return command->run(options);

  // The simulated monitor is linked into the program; the virtual PC only knows the factory.
  pc::SetSimBackendFactory(sim::MakeSimBackend);
  if (options.port == "sim") {
    sim::SimOptions simOptions;
    std::string error;
    if (!sim::ReadSimBackendOptions(&simOptions, &error)) {
      std::fprintf(stderr, "kvtctl: %s\n", error.c_str());
      return EXIT_USAGE;
    }
  }
  InstallSignals();
  if (int code = OpenSession(options)) return code;
  const int code = command->run(options);
  CloseSession();
  return code;
}
