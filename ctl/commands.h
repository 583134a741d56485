// kvtctl's commands. Each runs with its options parsed and checked (command_line.h); those that
// talk to the monitor run inside an open session (session.h). Each returns its exit code
// (exit_codes.h) and has told its failure on standard error already.
#pragma once

#include "ctl/command_line.h"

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
