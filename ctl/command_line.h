// kvtctl's command line: the options, the commands with their operands and options, and the
// help and usage texts.
//
//   kvtctl [--port PORT] [--node N] [--json] [--trace FILE] [--pause MS] [--timeout MS]
//          [--attempts N] COMMAND [ARGS]
//
// Options may stand before or after the command ("--node=3" as well as "--node 3"); "--" ends
// them, so that a file name may begin with "-".
#pragma once

#include <string>
#include <vector>

// The default of --pause: the wait of Get Setup before each block but the first.
inline constexpr int CTL_DEFAULT_PAUSE_MS = 1000;
// scan's own defaults of --timeout and --attempts for the status read of each node: the silence
// after which a node counts as absent, and no retry.
inline constexpr int CTL_DEFAULT_SCAN_TIMEOUT_MS = 200;
inline constexpr int CTL_DEFAULT_SCAN_ATTEMPTS = 1;
// The largest --timeout.
inline constexpr int CTL_MAX_TIMEOUT_MS = 600000;
inline constexpr int CTL_FIRST_NODE = 1, CTL_LAST_NODE = 247;
// serve's default --listen: this machine only, on a port of its own outside the range of
// Prometheus's exporters (9100-9999, all given out).
inline constexpr char CTL_DEFAULT_LISTEN[] = "127.0.0.1:10459";
// watch's period: the default of --every and its limits, in seconds.
inline constexpr int CTL_DEFAULT_WATCH_SECONDS = 10;
inline constexpr int CTL_MAX_WATCH_SECONDS = 86400;

struct CtlOptions {
  std::string port;  // as KVT_COM1 takes it: a device path, tcp:HOST:PORT, rfc2217:HOST:PORT, sim
  int node = 1;
  bool json = false;
  std::string tracePath;  // empty: no trace
  int pauseMs = CTL_DEFAULT_PAUSE_MS;
  bool pauseGiven = false;  // --pause was given (watch has a default of its own)
  int timeoutMs = 0;  // --timeout: the gap that ends an attempt; 0: the default (scan's its own)
  int attempts = 0;   // --attempts: per request; 0: the default (scan's status reads one)

  std::string command;
  std::vector<std::string> operands;  // the command's arguments, options taken out
  int zone = 0;                       // hold, ack, trend: the zone 1-16
  bool on = false;                    // service on / off

  bool force = false;   // get, trend: an existing file is replaced
  bool yes = false;     // send: no question
  bool verify = false;  // send: the blocks read back and compared
  bool all = false;     // diff: every block of the files, not only the setup
  bool chart = false;   // trend: the chart as text
  std::string svgPath;  // trend: the chart as SVG into this file
  int firstNode = CTL_FIRST_NODE, lastNode = CTL_LAST_NODE;  // scan --nodes A-B
  std::string listen = CTL_DEFAULT_LISTEN;  // serve: the address to listen at
  std::string sitesPath;                    // serve: the sites file
  std::string webConfigPath;                // serve: TLS and users, empty: none

  std::string outputPath;      // report -o: the HTML page
  std::string asFoundPath;     // report: the setup file of the arrival
  std::string asLeftPath;      // report: a setup file in place of the monitor read now
  std::string technician;      // report
  std::string note;            // report
  std::string sessionLogPath;  // report: kvt's session log
  std::string csvPath;         // report: the changes, audit: the violations, as CSV ("-": out)
  std::string templatePath;    // audit: the company's template
  int everySeconds = CTL_DEFAULT_WATCH_SECONDS;  // watch --every: the period
  long count = 0;                                // watch --count: periods, 0 for no end
  std::string jsonlPath;                         // watch --jsonl: FILE, "-" standard output
};

enum class CommandLineAction {
  RUN,      // options holds the command to run
  HELP,     // print text on standard output, exit 0
  VERSION,  // the same
  USAGE,    // print text on standard error, exit 2
};

struct ParsedCommandLine {
  CommandLineAction action = CommandLineAction::USAGE;
  CtlOptions options;
  std::string text;  // the help, the version or the usage message
};

// args: the arguments without the program's name. defaultPort: $KVT_COM1 when it is set (null
// otherwise: /dev/ttyS0).
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, const char* defaultPort);

// The whole help (kvtctl --help).
std::string GeneralHelp();
// One command's help (kvtctl COMMAND --help); empty for a name that is no command.
std::string CommandHelp(const std::string& command);
