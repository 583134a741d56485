#include "ctl/session.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "ctl/exit_codes.h"
#include "link/block_transfers.h"
#include "link/device_command_steps.h"
#include "link/frame_trace.h"
#include "link/link_reporter.h"
#include "link/modbus_transaction.h"
#include "link/serial_driver.h"
#include "model/device_image.h"
#include "model/one_line_text.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/port_name.h"
#include "pc/safe_point.h"

namespace {

struct Session {
  // The link to the monitor: the node of --node, the limits of --timeout and --attempts,
  // kvtctl's strict checks, the trace of --trace and the reporter below.
  std::unique_ptr<LinkSession> link;
  bool machineStarted = false;
  bool linkOpen = false;
  int pauseMs = CTL_DEFAULT_PAUSE_MS;
  std::map<int, uint64_t> lastRequestEndMs;  // by node: when its last request ended
  bool progress = false;                     // standard error is a terminal
  bool progressLineOpen = false;             // a request's words shown, its outcome not yet
  bool inPlaceLine = false;                  // a ShowProgressLine text stands on the line
  bool failureLines = true;
};

Session gSession;
SessionMachineHooks gMachineHooks;
// Why the trace stopped by itself, kept past the session's close.
std::string gTraceFailure;

// Ends what stands on the progress line, so that the next line begins in column 0.
void EndProgressLine() {
  if (gSession.progressLineOpen) {
    std::fputs("\n", stderr);
    gSession.progressLineOpen = false;
  }
  if (gSession.inPlaceLine) {
    std::fputs("\r\033[K", stderr);
    gSession.inPlaceLine = false;
  }
}

// The session's reporter: a failure or a note on a line of its own, after the progress.
class SessionReporter final : public StreamLinkReporter {
 public:
  explicit SessionReporter(std::string port)
      : StreamLinkReporter("kvtctl"), port_(std::move(port)) {}
  // A failure names the node it was asked of.
  void Failed(const char* text, int port) override {
    if (!gSession.failureLines) return;
    EndProgressLine();
    SetContext("node " + std::to_string(LinkNode(*gSession.link)) + " on " + port_);
    StreamLinkReporter::Failed(text, port);
  }
  // How the line behaves (the adapter's echo, a telnet server) is support's concern: the link
  // traces it, and it goes to standard error only while that is a terminal (cron mails every
  // line of it).
  void Note(const std::string& text) override {
    if (!gSession.progress) return;
    EndProgressLine();
    StreamLinkReporter::Note(text);
  }

 private:
  std::string port_;  // the port as the user named it
};

std::unique_ptr<SessionReporter> gReporter;

// A terminating signal while the session is open ends the program at the next safe point, with
// the port given back as it was.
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

struct OtherProgress {
  BlockOperation block;
  const char* text;
};

// The words of the operations that neither Get Setup, Send Setup nor a device command has.
constexpr OtherProgress kOtherProgress[] = {
    {OP_READ_TREND_LOG, "GETTING TREND DATA ......"},
};

}  // namespace

const char* ProgressText(BlockOperation block) {
  for (const SetupStep& step : GetSetupSteps()) {
    if (step.block == block) return step.message;
  }
  for (const SetupStep& step : SendSetupSteps()) {
    if (step.block == block) return step.message;
  }
  if (const char* words = DeviceCommandProgress(block)) return words;
  for (const OtherProgress& other : kOtherProgress) {
    if (other.block == block) return other.text;
  }
  return BLOCK_MAP[block].name;
}

int CheckSessionPort(const std::string& port) {
  const pc::PortName name = pc::ParsePortName(port);
  if (name.kind == pc::PortName::Kind::NONE) {
    std::fputs("kvtctl: no port: give --port or set KVT_COM1\n", stderr);
    return EXIT_USAGE;
  }
  if (!name.problem.empty()) {
    std::fprintf(stderr, "kvtctl: %s\n", name.problem.c_str());
    return EXIT_USAGE;
  }
  return EXIT_DONE;
}

int OpenSession(const CtlOptions& options) {
  CloseSession();
  if (int code = CheckSessionPort(options.port)) return code;
  pc::MachineOptions machine;
  machine.headless = true;
  machine.com1 = options.port;
  machine.com2 = "none";
  // A port's problem is told by the session's reporter, with the node and the port, when a
  // request fails; the machine tells it nobody.
  machine.virtualClock = gMachineHooks.virtualClock;
  std::string error;
  if (!pc::StartMachine(machine, &error)) {
    std::fprintf(stderr, "kvtctl: %s\n", OneLineText(error).c_str());
    return EXIT_LINK;
  }
  if (gMachineHooks.started) gMachineHooks.started();
  gSession = Session{};
  gSession.machineStarted = true;
  gTraceFailure.clear();
  // Every request goes to the node of --node, whatever node address the image holds (that is
  // data: a system block read or sent), and only that node's answer to it is taken.
  gSession.link =
      std::make_unique<LinkSession>(LinkRules{options.node, true}, SessionLimits(options));
  LinkSession& link = *gSession.link;
  InstallSignals();
  gSession.pauseMs = options.pauseMs;
  gSession.progress = isatty(STDERR_FILENO) == 1;
  if (!options.tracePath.empty() && !link.trace.Start(options.tracePath, &error)) {
    std::fprintf(stderr, "kvtctl: --trace: %s\n", OneLineText(error).c_str());
    CloseSession();
    return EXIT_FILE;
  }
  const std::string port = options.port.empty() ? std::string("none") : options.port;
  gReporter = std::make_unique<SessionReporter>(port);
  link.reporter = gReporter.get();
  ResetDeviceImage();
  gSession.linkOpen = true;
  if (OpenLink(link, 0) != SERIAL_OK) {
    CloseSession();
    return EXIT_LINK;
  }
  return EXIT_DONE;
}

void CloseSession() {
  if (!gSession.machineStarted) return;
  EndProgressLine();
  LinkSession& link = *gSession.link;
  if (gSession.linkOpen) CloseLink(link);
  link.reporter = nullptr;
  gReporter.reset();
  link.trace.Stop();
  gTraceFailure = link.trace.Failure();
  pc::StopMachine();
  gSession = Session{};
}

void SetSessionMachineHooks(SessionMachineHooks hooks) { gMachineHooks = std::move(hooks); }

TransactionLimits SessionLimits(const CtlOptions& options) {
  TransactionLimits limits;
  if (options.timeoutMs > 0) limits.idleLimitMs = options.timeoutMs;
  if (options.attempts > 0) limits.attempts = options.attempts;
  return limits;
}

LinkSession& SessionLink() { return *gSession.link; }

const std::string& SessionTraceFailure() {
  return gSession.link ? gSession.link->trace.Failure() : gTraceFailure;
}

void AddressNode(int node) { gSession.link->rules.node = node; }

LinkResult Request(BlockOperation block, LinkResult (*operation)(LinkSession& session)) {
  return Request(block, std::function<LinkResult(LinkSession&)>(operation));
}

LinkResult Request(BlockOperation block,
                   const std::function<LinkResult(LinkSession& session)>& operation) {
  LinkSession& link = *gSession.link;
  const int node = LinkNode(link);
  const bool shown = gSession.progress && gSession.failureLines;
  if (shown) {
    EndProgressLine();
    std::fputs(ProgressText(block), stderr);
    std::fflush(stderr);
    gSession.progressLineOpen = true;
  }
  // As Get Setup waits with the step's words already shown.
  if (const auto last = gSession.lastRequestEndMs.find(node);
      last != gSession.lastRequestEndMs.end()) {
    const uint64_t since = pc::NowMs() - last->second;
    const uint64_t pause = static_cast<uint64_t>(gSession.pauseMs);
    if (since < pause) pc::Delay(static_cast<uint32_t>(pause - since));
  }
  const LinkResult result = operation(link);
  gSession.lastRequestEndMs[node] = pc::NowMs();
  if (shown && gSession.progressLineOpen) {
    std::fputs(result == LINK_OK ? " OK\n" : "\n", stderr);
    gSession.progressLineOpen = false;
  }
  return result;
}

LinkResult RunSteps(std::span<const SetupStep> steps) {
  for (const SetupStep& step : steps) {
    const LinkResult result = Request(step.block, step.operation);
    if (result != LINK_OK) return result;
  }
  return LINK_OK;
}

int LinkExitCode(LinkResult result) { return result == LINK_OK ? EXIT_DONE : EXIT_LINK; }

void SetFailureLines(bool on) { gSession.failureLines = on; }

void ShowProgressLine(const std::string& text) {
  if (!gSession.progress) return;
  if (gSession.progressLineOpen) EndProgressLine();
  std::fputs("\r\033[K", stderr);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  gSession.inPlaceLine = !text.empty();
}
