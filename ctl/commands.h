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
  TAKES_WATCH = 1u << 8,  // --every, --count, --csv, --jsonl
};

// What the first operand is.
enum class FirstOperand { ANY, ZONE, ON_OFF };

// Whether the command talks to the monitor, and so needs a port.
enum class MonitorUse { NEVER, ALWAYS, WITH_ONE_OPERAND };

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

// commands_watch.cpp: the readings logged every period.
int RunWatch(const CtlOptions& options);
