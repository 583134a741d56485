// kvtctl: the KVT monitor from the command line, over kvt's link, blocks and files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ctl/command_line.h"
#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/output.h"
#include "ctl/program_beside.h"
#include "ctl/serve/probe_worker.h"
#include "ctl/session.h"
#include "link/frame_trace.h"
#include "model/one_line_text.h"
#include "pc/serial_backend.h"
#include "sim/options.h"
#include "sim/sim_backend.h"

namespace {

// A closed standard stream's descriptor would go to the next file opened (the serial port, which
// would then receive the report): each closed one is /dev/null before anything else is opened.
void OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  KeepProgramArguments(argv);
  // serve's workers: kvtctl started again by the server, one read after another (probe_worker.h).
  if (argc == 2 && std::strcmp(argv[1], "--probe-worker") == 0) {
    pc::SetSimBackendFactory(sim::MakeSimBackend);
    return RunProbeWorker(STDIN_FILENO, STDOUT_FILENO);
  }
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
  const CommandDescription* command = FindCommand(options.command);
  if (!command) return EXIT_USAGE;  // the command line runs only the commands of the table
  // A port that names none is told before anything else is done (a file read, a question).
  const bool monitor = NeedsMonitor(*command, options);
  if (monitor) {
    if (int code = CheckSessionPort(options.port)) return code;
  }
  // The simulated monitor is linked into the program; the virtual PC only knows the factory.
  pc::SetSimBackendFactory(sim::MakeSimBackend);
  if (command->monitor != MonitorUse::NEVER && options.port == "sim") {
    sim::SimOptions simOptions;
    std::string error;
    if (!sim::ReadSimBackendOptions(&simOptions, &error)) {
      std::fprintf(stderr, "kvtctl: %s\n", OneLineText(error).c_str());
      return EXIT_USAGE;
    }
  }
  // The command opens the session when it is ready to talk to the monitor.
  int code = command->run(options);
  CloseSession();
  // A trace that failed on the way (a full disk) is a failure of the run, told once.
  if (const std::string& failure = SessionTraceFailure(); !failure.empty()) {
    std::fprintf(stderr, "kvtctl: %s\n", failure.c_str());
    if (code == EXIT_DONE || code == EXIT_DIFFERENCES) code = EXIT_FILE;
  }
  if (OutputReaderGone()) EndForTheGoneReader();
  return code;
}
