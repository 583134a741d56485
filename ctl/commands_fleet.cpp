// The line and the monitoring systems: the nodes on the line, the serial ports, the metrics.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/metrics_text.h"
#include "ctl/output.h"
#include "ctl/port_list.h"
#include "ctl/scan_report.h"
#include "ctl/session.h"
#include "link/block_transfers.h"
#include "link/modbus_transaction.h"
#include "link/setup_steps.h"
#include "model/device_image.h"
#include "model/one_line_text.h"
#include "pc/serial_ports.h"

namespace {

// The limits a scan asks each node with: brief, once, unless the command line says otherwise.
TransactionLimits BriefScanLimits(const CtlOptions& options) {
  CtlOptions scanOptions = options;
  if (scanOptions.timeoutMs == 0) scanOptions.timeoutMs = CTL_DEFAULT_SCAN_TIMEOUT_MS;
  if (scanOptions.attempts == 0) scanOptions.attempts = CTL_DEFAULT_SCAN_ATTEMPTS;
  return SessionLimits(scanOptions);
}

// The nodes of the command line's range that answer a status read, asked in turn with the brief
// limits and a progress line; a silent one is no failure worth a line. A late answer is never
// taken for another node's (the link's rules are strict: it is skipped). Once the line has shown
// such an answer (a slow gateway), the line is let fall quiet after each silent node before the
// next is asked, so that the late answer does not meet the next request; on a line that answers
// in time a silent node costs its gap alone.
std::vector<int> AnsweringNodes(const CtlOptions& options, const std::string& range) {
  std::vector<int> answered;
  bool answersLate = false;
  LinkSession& link = SessionLink();
  const TransactionLimits normal = link.Limits();
  const TransactionLimits brief = BriefScanLimits(options);
  link.SetLimits(brief);
  SetFailureLines(false);
  for (int node = options.firstNode; node <= options.lastNode; ++node) {
    ShowProgressLine("SCANNING NODE " + std::to_string(node) + " OF " + range);
    AddressNode(node);
    const bool answeredNow = Request(OP_READ_STATUS, ReadStatus) == LINK_OK;
    if (answeredNow) answered.push_back(node);
    answersLate = answersLate || link.lastFramesSkipped;
    if (!answeredNow && answersLate) WaitForQuietLine(link, brief.idleLimitMs);
  }
  ShowProgressLine("");
  SetFailureLines(true);
  link.SetLimits(normal);
  return answered;
}

// Tells that no node of the range answered; a JSON reader gets its document all the same: no
// nodes. The scan's exit code.
int ReportNoNodeAnswered(const CtlOptions& options, const std::string& range) {
  const std::string problem = pc::SerialPortProblem(0);
  std::fprintf(stderr, "kvtctl: no node of %s answered on %s%s%s\n", range.c_str(),
               OneLineText(options.port).c_str(), problem.empty() ? "" : ": ",
               OneLineText(problem).c_str());
  if (options.json) PrintOutput(ScanJson({}));
  return EXIT_LINK;
}

// Those that answered, with the session's limits: their system block, or the error that kept
// it. *allRead is cleared when a read fails.
std::vector<ScanAnswer> ReadScanAnswers(const std::vector<int>& answered, bool* allRead) {
  LinkSession& link = SessionLink();
  std::vector<ScanAnswer> answers;
  for (int node : answered) {
    AddressNode(node);
    const LinkResult result = Request(OP_READ_SYSTEM_PARAMS, ReadSystemParams);
    if (result != LINK_OK) {
      *allRead = false;
      answers.push_back(ScanAnswer{node, {}, 0.0f, 0, LinkFailureText(link, result)});
      continue;
    }
    const SystemParams& system = DeviceImage.system;
    answers.push_back(ScanAnswer{node,
                                 system.location(),
                                 system.firmwareRevision(),
                                 static_cast<int>(system.zoneCount()),
                                 {}});
  }
  return answers;
}

}  // namespace

// Finds the nodes that answer in the range, then reads each one's system block.
int RunScan(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  const std::string range =
      std::to_string(options.firstNode) + "-" + std::to_string(options.lastNode);
  const std::vector<int> answered = AnsweringNodes(options, range);
  if (answered.empty()) return ReportNoNodeAnswered(options, range);
  bool allRead = true;
  const std::vector<ScanAnswer> answers = ReadScanAnswers(answered, &allRead);
  const int code = PrintOutput(options.json ? ScanJson(answers) : ScanText(answers));
  return code != EXIT_DONE || allRead ? code : EXIT_LINK;
}

int RunPorts(const CtlOptions& options) {
  const std::vector<PortReport> ports = ListPortReports("/");
  return PrintOutput(options.json ? PortsJson(ports) : PortsText(ports));
}

// Status, system (the zone count) and zones, as Get Setup begins. A monitor that cannot be
// read is told on standard error and in the metrics (kvt_up 0), exit EXIT_LINK.
int RunMetrics(const CtlOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  const MetricsTarget target{options.node, options.port, {}};
  const auto seconds = [&started] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  int code = OpenSession(options);
  if (code == EXIT_DONE) code = LinkExitCode(RunSteps(GetSetupSteps().first(3)));
  if (code == EXIT_DONE) return PrintOutput(MetricsText(DeviceImage, target, seconds()));
  if (code != EXIT_LINK) return code;
  const int printed = PrintOutput(FailedReadMetricsText(target, seconds()));
  return printed == EXIT_DONE ? EXIT_LINK : printed;
}
