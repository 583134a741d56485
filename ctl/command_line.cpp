#include "ctl/command_line.h"

#include <cerrno>
#include <cstdlib>

#include "command_line/long_option.h"
#include "link/modbus_transaction.h"
#include "model/one_line_text.h"

namespace {

// The help and the messages name the limits.
static_assert(LINK_MAX_ATTEMPTS == 8 && LINK_IDLE_LIMIT_MS == 10000 &&
              CTL_MAX_TIMEOUT_MS == 600000 && CTL_DEFAULT_SCAN_TIMEOUT_MS == 200 &&
              CTL_DEFAULT_SCAN_ATTEMPTS == 1);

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
};

// What the first operand is.
enum class FirstOperand { ANY, ZONE, ON_OFF };

struct CommandSpec {
  const char* name;
  const char* synopsis;  // the command's line of the usage
  const char* summary;   // its line in the general help
  const char* help;      // the rest of COMMAND --help
  int minOperands, maxOperands;
  FirstOperand first;
  unsigned options;
};

const CommandSpec kCommands[] = {
    {"status", "status", "the overview: system, status and the configured zones",
     "Reads the status, system and zone blocks and prints the overview: the system\n"
     "frame's labels and values, the status values and the table of the configured\n"
     "zones.\n",
     0, 0, FirstOperand::ANY, TAKES_JSON},
    {"get", "get FILE.cfg [--force]", "the setup of the monitor into a setup file",
     "Reads the six blocks a setup file holds (status, system, zones, calibration,\n"
     "fault log, sensor data, in Get Setup's order) and writes the 1870-byte setup\n"
     "file, byte for byte what Save Setup writes after Get Setup. The file is written\n"
     "whole or not at all; an existing file is replaced only with --force.\n",
     1, 1, FirstOperand::ANY, TAKES_FORCE},
    {"send", "send FILE.cfg [--yes] [--verify]", "a setup file into the monitor",
     "Writes the system parameters, the calibration table and the zones of the setup\n"
     "file to the monitor, in Send Setup's order. Asks \"Send FILE.cfg to node N on\n"
     "PORT? [y/N]\" when standard input is a terminal; otherwise nothing is sent\n"
     "without --yes. The system block goes out with the node address N of --node, so\n"
     "that the monitor keeps its address (the question says so when the file holds\n"
     "another). --verify reads the three blocks back and lists every field that\n"
     "differs (exit 1 when any does).\n",
     1, 1, FirstOperand::ANY, TAKES_YES | TAKES_VERIFY},
    {"show", "show FILE.cfg", "a setup file decoded, with no monitor",
     "Prints the setup file as status prints the monitor, and the calibration table.\n", 1, 1,
     FirstOperand::ANY, TAKES_JSON},
    {"diff", "diff A.cfg [B.cfg] [--all]", "the fields two setups differ in",
     "Lists the fields in which the setups differ, with their names; reserved bytes\n"
     "by their offsets. With one file, against the monitor's system, zones and\n"
     "calibration read now. --all compares every block of a setup file (fault log,\n"
     "sensor data and status too; the monitor's six blocks are read for it). Exit 0\n"
     "when they are equal, 1 when not.\n",
     1, 2, FirstOperand::ANY, TAKES_JSON | TAKES_ALL},
    {"trend", "trend ZONE [FILE.txt] [--chart] [--svg FILE.svg] [--force]",
     "a zone's trend log: its lines, a trend file, a chart",
     "Reads the trend log of ZONE (1-16) and prints its 100 lines, newest first, or\n"
     "writes them as the 2700-byte trend file FILE.txt that Get Trend data saves.\n"
     "--chart prints the chart as text, as wide as the terminal (else $COLUMNS, else\n"
     "80); --svg writes it as an SVG picture, --svg - on standard output (the zone's\n"
     "alarm levels are read for the chart). An existing file is replaced only with\n"
     "--force.\n",
     1, 2, FirstOperand::ZONE, TAKES_JSON | TAKES_CHART | TAKES_SVG | TAKES_FORCE},
    {"logs", "logs", "the fault log and the alarm log",
     "Reads the fault log and the alarm log and lists them as their views do.\n", 0, 0,
     FirstOperand::ANY, TAKES_JSON},
    {"sensors", "sensors", "the sensor readings",
     "Reads the sensor data and prints the readings in their formats.\n", 0, 0, FirstOperand::ANY,
     TAKES_JSON},
    {"hold", "hold ZONE", "the monitor holds on ZONE",
     "Zone Hold: reads the status and writes it back with the mode HOLDING and ZONE\n"
     "(1-16) as the active zone.\n",
     1, 1, FirstOperand::ZONE, 0},
    {"release", "release", "the hold released",
     "Release Hold: reads the status and writes it back with the mode SCANNING.\n", 0, 0,
     FirstOperand::ANY, 0},
    {"service", "service on|off", "service mode entered or released",
     "Enter Service Mode (on: the status read and written back with the mode SERVICE,\n"
     "state IDLE) or Release Service Mode (off: mode SCANNING, state PURGING).\n",
     1, 1, FirstOperand::ON_OFF, 0},
    {"clock", "clock", "the monitor's clock set to this computer's",
     "Set KVT clock: writes this computer's local date and time to the monitor.\n", 0, 0,
     FirstOperand::ANY, 0},
    {"ack", "ack ZONE", "the alarm of ZONE acknowledged",
     "Ack Alarm: reads the zones and, when ZONE (1-16) is in alarm, writes its record\n"
     "with the alarm cleared, then reads the status. A zone that is not in alarm is\n"
     "told, and nothing is sent.\n",
     1, 1, FirstOperand::ZONE, 0},
    {"scan", "scan [--nodes A-B]", "the nodes that answer on the line",
     "Asks each node from A to B (default 1-247) for its status block, with a short\n"
     "time-out and no retry unless --timeout and --attempts say otherwise (default\n"
     "200 ms, 1 attempt). An answer from another node is never taken; once one has\n"
     "come late, the line is let fall quiet after each silent node. Then reads the\n"
     "system block of each that answered; prints node, location, revision and zone\n"
     "count, or the error of a node whose system block could not be read. Exit 0\n"
     "when all that answered were read, 3 when none answered or a system block\n"
     "could not be read.\n",
     0, 0, FirstOperand::ANY, TAKES_JSON | TAKES_NODES},
    {"ports", "ports", "the serial ports of this computer",
     "Lists every /dev/serial/by-id name with the device it points to, then ttyUSB*,\n"
     "ttyACM* and the ttyS* that have a UART, each with whether this user can open it\n"
     "and why not.\n",
     0, 0, FirstOperand::ANY, TAKES_JSON},
    {"metrics", "metrics", "status and zones for Prometheus",
     "Reads the status and the zones and prints them in the Prometheus text\n"
     "exposition format, for node_exporter's textfile collector.\n",
     0, 0, FirstOperand::ANY, 0},
};

const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

constexpr char kSynopsis[] =
    "Usage: kvtctl [--port PORT] [--node N] [--json] [--trace FILE] [--pause MS]\n"
    "              [--timeout MS] [--attempts N] COMMAND [ARGS]\n";
constexpr char kMoreHelp[] = "'kvtctl --help' lists the commands and options.\n";

constexpr char kCommonOptions[] =
    "Options:\n"
    "  --port PORT   the monitor's line, as KVT_COM1 names it: a device\n"
    "                (/dev/ttyUSB0, /dev/serial/by-id/...), tcp:HOST:PORT, or\n"
    "                sim (the built-in simulated monitor, with KVT_SIM_OPTIONS);\n"
    "                default $KVT_COM1, else /dev/ttyS0\n"
    "  --node N      the monitor's node address, 1-247 (default 1)\n"
    "  --json        one JSON document on standard output (status, show, diff,\n"
    "                trend, logs, sensors, scan, ports)\n"
    "  --trace FILE  every frame and transaction appended to FILE, as KVT_TRACE\n"
    "                does for kvt\n"
    "  --pause MS    the wait before each request but the first (default 1000,\n"
    "                as Get Setup waits; 0 allowed)\n"
    "  --timeout MS  a gap of MS without a byte ends an attempt, 1-600000\n"
    "                (default 10000; scan's status reads 200)\n"
    "  --attempts N  attempts per request, 1-8 (default 2: one retry; scan's\n"
    "                status reads 1); a refusal of the monitor is not retried\n"
    "  --help        this text; COMMAND --help: the command's\n"
    "  --version     the version\n";

constexpr char kExitCodes[] =
    "Exit codes: 0 done, 1 differences (diff, send --verify), 2 usage, 3 link error\n"
    "(time-out, CRC, response, the monitor refused the request), 4 file error.\n";

bool ParseNumber(const std::string& text, long min, long max, int* value) {
  if (text.empty() || text[0] == '+' || text[0] == '-' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *value = static_cast<int>(v);
  return true;
}

// "A-B" within the node range, A <= B; a single node "A" is A-A.
bool ParseNodeRange(const std::string& text, int* first, int* last) {
  const size_t dash = text.find('-');
  const std::string a = text.substr(0, dash);
  const std::string b = dash == std::string::npos ? a : text.substr(dash + 1);
  int from = 0, to = 0;
  if (!ParseNumber(a, CTL_FIRST_NODE, CTL_LAST_NODE, &from) ||
      !ParseNumber(b, CTL_FIRST_NODE, CTL_LAST_NODE, &to) || from > to) {
    return false;
  }
  *first = from;
  *last = to;
  return true;
}

// "Usage: kvtctl [OPTIONS] " and the command's synopsis, broken before a "[" where it would run
// past 79 columns, the rest under the synopsis.
std::string CommandUsage(const CommandSpec& command) {
  const std::string head = "Usage: kvtctl [OPTIONS] ";
  std::string line = head + command.synopsis;
  std::string text;
  while (line.size() > 79) {
    const size_t cut = line.rfind(" [", 79);
    if (cut == std::string::npos || cut <= head.size()) break;
    text += line.substr(0, cut) + "\n";
    line = std::string(head.size(), ' ') + line.substr(cut + 1);
  }
  return text + line + "\n";
}

ParsedCommandLine Usage(const std::string& message, const CommandSpec* command) {
  ParsedCommandLine p;
  p.action = CommandLineAction::USAGE;
  p.text = "kvtctl: " + OneLineText(message) + "\n";
  if (command) {
    p.text += CommandUsage(*command);
  } else {
    p.text += kSynopsis;
  }
  p.text += kMoreHelp;
  return p;
}

struct ValueOption {
  const char* name;
  unsigned needs;  // the command option bit, 0 for a common option
  // Sets the option from the value; the reason when the value does not do.
  const char* (*set)(const std::string& value, CtlOptions& o);
};

const ValueOption kValueOptions[] = {
    {"--port", 0,
     [](const std::string& v, CtlOptions& o) -> const char* {
       o.port = v;
       return nullptr;
     }},
    {"--node", 0,
     [](const std::string& v, CtlOptions& o) -> const char* {
       return ParseNumber(v, CTL_FIRST_NODE, CTL_LAST_NODE, &o.node)
                  ? nullptr
                  : "needs a node address from 1 to 247";
     }},
    {"--trace", 0,
     [](const std::string& v, CtlOptions& o) -> const char* {
       if (v.empty()) return "needs a file name";
       o.tracePath = v;
       return nullptr;
     }},
    {"--pause", 0,
     [](const std::string& v, CtlOptions& o) -> const char* {
       return ParseNumber(v, 0, 600000, &o.pauseMs) ? nullptr
                                                    : "needs milliseconds from 0 to 600000";
     }},
    {"--svg", TAKES_SVG,
     [](const std::string& v, CtlOptions& o) -> const char* {
       if (v.empty()) return "needs a file name";
       o.svgPath = v;
       return nullptr;
     }},
    {"--nodes", TAKES_NODES,
     [](const std::string& v, CtlOptions& o) -> const char* {
       return ParseNodeRange(v, &o.firstNode, &o.lastNode) ? nullptr
                                                           : "needs nodes A-B, 1 <= A <= B <= 247";
     }},
    {"--timeout", 0,
     [](const std::string& v, CtlOptions& o) -> const char* {
       return ParseNumber(v, 1, CTL_MAX_TIMEOUT_MS, &o.timeoutMs)
                  ? nullptr
                  : "needs milliseconds from 1 to 600000";
     }},
    {"--attempts", 0,
     [](const std::string& v, CtlOptions& o) -> const char* {
       return ParseNumber(v, 1, LINK_MAX_ATTEMPTS, &o.attempts) ? nullptr
                                                                : "needs a number from 1 to 8";
     }},
};

struct FlagOption {
  const char* name;
  unsigned needs;
  bool CtlOptions::*flag;
};

const FlagOption kFlagOptions[] = {
    {"--json", TAKES_JSON, &CtlOptions::json}, {"--force", TAKES_FORCE, &CtlOptions::force},
    {"--yes", TAKES_YES, &CtlOptions::yes},    {"--verify", TAKES_VERIFY, &CtlOptions::verify},
    {"--all", TAKES_ALL, &CtlOptions::all},    {"--chart", TAKES_CHART, &CtlOptions::chart},
};

// An option the command does not take, found after the command is known.
struct PendingCheck {
  std::string name;
  unsigned needs;
};

}  // namespace

std::string GeneralHelp() {
  std::string text = kSynopsis;
  text +=
      "       kvtctl --help | --version | COMMAND --help\n"
      "The KVT refrigerant gas monitor from the command line: its setup, status, logs\n"
      "and commands over the serial line, with the frames and files of kvt.\n\n";
  text += kCommonOptions;
  text += "\nCommands:\n";
  for (const CommandSpec& c : kCommands) {
    std::string line = std::string("  ") + c.synopsis;
    if (line.size() < 26) {
      line.resize(26, ' ');
    } else {
      line += "\n" + std::string(26, ' ');
    }
    text += line + c.summary + "\n";
  }
  text += "\n";
  text += kExitCodes;
  text +=
      "Progress goes to standard error while it is a terminal; standard output holds\n"
      "only the result.\n";
  return text;
}

std::string CommandHelp(const std::string& command) {
  const CommandSpec* c = FindCommand(command);
  if (!c) return {};
  std::string text = CommandUsage(*c) + c->help;
  if (c->options & TAKES_JSON) text += "--json: one JSON document on standard output.\n";
  text += "\n";
  text += kCommonOptions;
  text += "\n";
  text += kExitCodes;
  return text;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, const char* defaultPort) {
  CtlOptions o;
  o.port = defaultPort ? defaultPort : "/dev/ttyS0";
  bool help = false, version = false, optionsEnded = false;
  std::vector<PendingCheck> commandOptions;
  std::vector<std::string> words;  // the command and its operands
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    const LongOptionWord w = SplitLongOption(arg);
    bool known = false;
    for (const ValueOption& v : kValueOptions) {
      if (w.name != v.name) continue;
      known = true;
      std::string value = w.value;
      if (!w.hasValue) {
        if (i + 1 >= args.size()) return Usage(w.name + ": needs a value", nullptr);
        value = args[++i];
      }
      if (const char* why = v.set(value, o)) return Usage(w.name + ": " + why, nullptr);
      if (v.needs) commandOptions.push_back({w.name, v.needs});
    }
    for (const FlagOption& f : kFlagOptions) {
      if (w.name != f.name) continue;
      known = true;
      if (w.hasValue) return Usage(w.name + ": takes no value", nullptr);
      o.*(f.flag) = true;
      commandOptions.push_back({w.name, f.needs});
    }
    if (!known) return Usage("unknown option " + w.name, nullptr);
  }

  ParsedCommandLine p;
  if (version && !help) {
    p.action = CommandLineAction::VERSION;
    p.text = std::string("kvtctl ") + KVT_VERSION + "\n";
    return p;
  }
  if (words.empty()) {
    if (help) {
      p.action = CommandLineAction::HELP;
      p.text = GeneralHelp();
      return p;
    }
    return Usage("no command given", nullptr);
  }
  const CommandSpec* c = FindCommand(words[0]);
  if (!c) return Usage("unknown command " + words[0], nullptr);
  if (help) {
    p.action = CommandLineAction::HELP;
    p.text = CommandHelp(c->name);
    return p;
  }
  for (const PendingCheck& check : commandOptions) {
    if (!(c->options & check.needs)) {
      return Usage(check.name + " is not an option of " + c->name, c);
    }
  }
  o.command = c->name;
  o.operands.assign(words.begin() + 1, words.end());
  const int count = static_cast<int>(o.operands.size());
  if (count < c->minOperands) return Usage(std::string(c->name) + ": too few arguments", c);
  if (count > c->maxOperands) return Usage(std::string(c->name) + ": too many arguments", c);
  if (c->first == FirstOperand::ZONE && !ParseNumber(o.operands[0], 1, 16, &o.zone)) {
    return Usage(
        std::string(c->name) + ": ZONE must be a zone from 1 to 16, not \"" + o.operands[0] + "\"",
        c);
  }
  if (c->first == FirstOperand::ON_OFF) {
    if (o.operands[0] != "on" && o.operands[0] != "off") {
      return Usage(std::string(c->name) + ": on or off, not \"" + o.operands[0] + "\"", c);
    }
    o.on = o.operands[0] == "on";
  }
  if (o.json && o.chart) return Usage("--json and --chart exclude each other", c);
  if (o.svgPath == "-" && (o.json || o.chart)) {
    return Usage(std::string("--svg - and ") + (o.json ? "--json" : "--chart") +
                     " both write standard output",
                 c);
  }
  p.action = CommandLineAction::RUN;
  p.options = o;
  return p;
}
