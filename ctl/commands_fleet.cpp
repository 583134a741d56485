// The line and the monitoring systems: the nodes on the line, the serial ports, the metrics.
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

int RunScan(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  const std::string range =
      std::to_string(options.firstNode) + "-" + std::to_string(options.lastNode);
  // Each node asked once, briefly; a silent one is no failure worth a line.
  std::vector<int> answered;
  const TransactionLimits normal = CurrentTransactionLimits();
  SetTransactionLimits(TransactionLimits{options.timeoutMs, 1});
  SetFailureLines(false);
  for (int node = options.firstNode; node <= options.lastNode; ++node) {
    ShowProgressLine("SCANNING NODE " + std::to_string(node) + " OF " + range);
    DeviceImage.system.setNodeAddress(static_cast<uint8_t>(node));
    if (Request(OP_READ_STATUS, ReadStatus) == LINK_OK) answered.push_back(node);
  }
  ShowProgressLine("");
  SetFailureLines(true);
  SetTransactionLimits(normal);
  if (answered.empty()) {
    const std::string problem = pc::SerialPortProblem(0);
    std::fprintf(stderr, "kvtctl: no node of %s answered on %s%s%s\n", range.c_str(),
                 OneLineText(options.port).c_str(), problem.empty() ? "" : ": ",
                 OneLineText(problem).c_str());
    // A JSON reader gets its document all the same: no nodes.
    if (options.json) PrintOutput(ScanJson({}));
    return EXIT_LINK;
  }
  // Those that answered, with the normal limits: their system block.
  std::vector<ScanAnswer> answers;
  for (int node : answered) {
    DeviceImage.system.setNodeAddress(static_cast<uint8_t>(node));
    if (Request(OP_READ_SYSTEM_PARAMS, ReadSystemParams) != LINK_OK) continue;
    const SystemParams& system = DeviceImage.system;
    answers.push_back(ScanAnswer{node, system.location(), system.firmwareRevision(),
                                 static_cast<int>(system.zoneCount())});
  }
  return PrintOutput(options.json ? ScanJson(answers) : ScanText(answers));
}

int RunPorts(const CtlOptions& options) {
  const std::vector<PortReport> ports = ListPortReports("/");
  return PrintOutput(options.json ? PortsJson(ports) : PortsText(ports));
}

int RunMetrics(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  // Status, system (the zone count) and zones, as Get Setup begins.
  if (RunSteps(GetSetupSteps().first(3)) != LINK_OK) return EXIT_LINK;
  return PrintOutput(MetricsText(DeviceImage, options.node, options.port));
}
