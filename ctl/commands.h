// kvtctl's commands: one table that names each, describes its command line (operands, options,
// help) and runs it. Each runs with its options parsed and checked (command_line.h); those that
// talk to the monitor run inside an open session (session.h). Each returns its exit code
// (exit_codes.h) and has told its failure on standard error already.
#pragma once

#include <span>
#include <string>

#include "ctl/command_line.h"

// The options a command takes besides the common ones.
enum CommandOption : unsigned {
  TAKES_JSON = 1u << 0,
  TAKES_FORCE = 1u << 1,
  TAKES_YES = 1u << 2,
  TAKES_VERIFY = 1u << 3,
  TAKES_ALL = 1u << 4,
  TAKES_CHART = 1u << 5,
  TAKES_SVG = 1u << 6,
  TAKES_NODES = 1u << 7,
  TAKES_REPORT = 1u << 8,    // -o, --as-found, --as-left, --technician, --note, --session-log
  TAKES_CSV = 1u << 9,       // --csv FILE
  TAKES_TEMPLATE = 1u << 10,  // --template FILE
  TAKES_SERVE = 1u << 11,  // --listen, --sites, --web-config
  TAKES_WATCH = 1u << 12,  // --every, --count, --jsonl (and --csv, TAKES_CSV)
};

// What the first operand is.
enum class FirstOperand { ANY, ZONE, ON_OFF };

// Whether the command talks to the monitor, and so needs a port.
// WITHOUT_AS_LEFT: unless --as-left names a file.
enum class MonitorUse { NEVER, ALWAYS, WITH_ONE_OPERAND, WITHOUT_AS_LEFT };

// A command's description: its name, its command line and its help, and what runs it.
struct CommandDescription {
  const char* name;
  const char* synopsis;  // the command's line of the usage
  const char* summary;   // its line in the general help
  const char* help;      // the rest of COMMAND --help
  int minOperands, maxOperands;
  FirstOperand first;
  unsigned options;  // CommandOption bits
  MonitorUse monitor;
  int (*run)(const CtlOptions& options);
};

// Every command, in the order of the general help.
std::span<const CommandDescription> Commands();
// The command of that name, or null.
const CommandDescription* FindCommand(const std::string& name);
// Whether this run of the command talks to the monitor (diff of two files does not).
bool NeedsMonitor(const CommandDescription& command, const CtlOptions& options);

// commands_setup.cpp: the setup and its files.
int RunStatus(const CtlOptions& options);
int RunGet(const CtlOptions& options);
int RunSend(const CtlOptions& options);
int RunShow(const CtlOptions& options);
int RunDiff(const CtlOptions& options);

// commands_readings.cpp: what the monitor has recorded and measures.
int RunTrend(const CtlOptions& options);
int RunLogs(const CtlOptions& options);
int RunSensors(const CtlOptions& options);

// commands_device.cpp: the device commands.
int RunHold(const CtlOptions& options);
int RunRelease(const CtlOptions& options);
int RunService(const CtlOptions& options);
int RunClock(const CtlOptions& options);
int RunAck(const CtlOptions& options);

// commands_fleet.cpp: the line and the monitoring systems.
int RunScan(const CtlOptions& options);
int RunPorts(const CtlOptions& options);
int RunMetrics(const CtlOptions& options);

// commands_serve.cpp: the exporter for Prometheus.
int RunServe(const CtlOptions& options);
// commands_records.cpp: the records of a visit and of a fleet.
int RunReport(const CtlOptions& options);
int RunAudit(const CtlOptions& options);
// commands_watch.cpp: the continuous log.
int RunWatch(const CtlOptions& options);
