// kvtctl's link session: the virtual PC without a screen on the host clock, its COM1 connected to
// the port of the command line, the link opened to the node, and every request of a command
// made through it: the pause before each request to a node but the first, the progress on
// standard error while it is a terminal, and a failure told as one line on standard error
// ("kvtctl: TIME OUT ERROR (node 1 on /dev/ttyUSB0): COM1: cannot open …").
#pragma once

#include <functional>
#include <span>
#include <string>

#include "ctl/command_line.h"
#include "link/link_result.h"
#include "link/modbus_transaction.h"
#include "link/setup_steps.h"
#include "model/block_map.h"

// A command that needs the monitor needs a port: EXIT_DONE, or EXIT_USAGE with the reason on
// standard error for none ("" or "none") and for a value that can name no port (a TCP server
// without its port, "SIM", a file that is no device).
int CheckSessionPort(const std::string& port);

// Starts the machine with COM1 connected to options.port (and nothing on COM2), opens the link
// on a session of kvtctl's own: options.node addressed with kvtctl's link rules (every request to
// that node, only its answer taken, a refusal told at once), the limits of --timeout and
// --attempts, and the frame trace of --trace. EXIT_DONE, or the exit code with the reason already
// on standard error (EXIT_USAGE: CheckSessionPort's; EXIT_FILE: the trace file; EXIT_LINK: the
// port).
int OpenSession(const CtlOptions& options);
// Closes the link and stops the machine (the port given back as it was); the session ends with
// them. Safe to call twice.
void CloseSession();

// The open session's link (a scan changes its node and its limits).
LinkSession& SessionLink();
// Why the trace of --trace stopped by itself (a full disk), also after the session was closed;
// empty while it has not.
const std::string& SessionTraceFailure();

// For tests: how the sessions from now on start their machine. virtualClock: the machine runs on
// the virtual clock; started: called once it runs, before the link is opened (a test connects
// its peer to COM1). The defaults are kvtctl's own.
struct SessionMachineHooks {
  bool virtualClock = false;
  std::function<void()> started;
};
void SetSessionMachineHooks(SessionMachineHooks hooks);

// The transaction limits of --timeout and --attempts, the link's defaults where they are not
// given.
TransactionLimits SessionLimits(const CtlOptions& options);
// The node the requests go to from now on (scan asks one node after another).
void AddressNode(int node);

// One request: the pause when the node addressed has been asked before
// (counted from the end of its last request), the progress words of block, the operation on the
// session's link.
LinkResult Request(BlockOperation block,
                   const std::function<LinkResult(LinkSession& session)>& operation);
// The same for a block operation named as it is ("Request(OP_READ_STATUS, ReadStatus)").
LinkResult Request(BlockOperation block, LinkResult (*operation)(LinkSession& session));
// The steps in order until the first that fails; its result, or LINK_OK. Each step's wait is
// the session's pause (Request).
LinkResult RunSteps(std::span<const SetupStep> steps);

// The exit code of a link result: EXIT_DONE for LINK_OK, else EXIT_LINK.
int LinkExitCode(LinkResult result);

// While off, a failure writes no line and a request shows no progress of its own (scan's silent
// nodes, which ShowProgressLine counts instead); on by default.
void SetFailureLines(bool on);
// A line of progress of the command's own (scan's "SCANNING NODE 17 OF 1-247"), shown in place
// while standard error is a terminal; an empty text clears it.
void ShowProgressLine(const std::string& text);

// The progress words of a block operation: Get Setup's and Send Setup's where they have the
// block ("GETTING SYSTEM DATA ...."), words of the same kind for the others.
const char* ProgressText(BlockOperation block);
