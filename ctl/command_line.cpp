#include "ctl/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "command_line/long_option.h"
#include "command_line/version_line.h"
#include "ctl/commands.h"
#include "link/modbus_transaction.h"
#include "model/one_line_text.h"

namespace {

// The help and the messages name the limits.
static_assert(LINK_MAX_ATTEMPTS == 8 && LINK_IDLE_LIMIT_MS == 10000 &&
              CTL_MAX_TIMEOUT_MS == 600000 && CTL_DEFAULT_SCAN_TIMEOUT_MS == 200 &&
              CTL_DEFAULT_SCAN_ATTEMPTS == 1);

constexpr char kSynopsis[] =
    "Usage: kvtctl [--port PORT] [--node N] [--json] [--trace FILE] [--pause MS]\n"
    "              [--timeout MS] [--attempts N] COMMAND [ARGS]\n";
constexpr char kMoreHelp[] = "'kvtctl --help' lists the commands and options.\n";

constexpr char kCommonOptions[] =
    "Options:\n"
    "  --port PORT   the monitor's line, as KVT_COM1 names it: a device\n"
    "                (/dev/ttyUSB0, /dev/serial/by-id/...), tcp:HOST:PORT,\n"
    "                rfc2217:HOST:PORT, or sim (the built-in simulated monitor,\n"
    "                with KVT_SIM_OPTIONS); default $KVT_COM1, else /dev/ttyS0\n"
    "  --node N      the monitor's node address, 1-247 (default 1)\n"
    "  --json        one JSON document on standard output (status, show, diff,\n"
    "                trend, logs, sensors, scan, ports, audit)\n"
    "  --trace FILE  every frame and transaction appended to FILE, as KVT_TRACE\n"
    "                does for kvt\n"
    "  --pause MS    the wait before each request but the first (default 1000,\n"
    "                as Get Setup waits; 0 allowed)\n"
    "  --timeout MS  a gap of MS without a byte ends an attempt, 1-600000\n"
    "                (default 10000; scan's status reads 200)\n"
    "  --attempts N  attempts per request, 1-8 (default 2: one retry; scan's\n"
    "                status reads 1); a refusal of the monitor is not retried\n"
    "  --help        this text; COMMAND --help: the command's\n"
    "  --version     the version and the source revision\n";

constexpr char kExitCodes[] =
    "Exit codes: 0 done, 1 differences (diff, send --verify) or violations (audit),\n"
    "2 usage, 3 link error (time-out, CRC, response, the monitor refused the\n"
    "request), 4 file error.\n";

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
std::string CommandUsage(const CommandDescription& command) {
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

ParsedCommandLine Usage(const std::string& message, const CommandDescription* command) {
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
    {"--pause", 0,
     [](const std::string& v, CtlOptions& o) -> const char* {
       o.pauseGiven = true;
       return ParseNumber(v, 0, 600000, &o.pauseMs) ? nullptr
                                                    : "needs milliseconds from 0 to 600000";
     }},
    {"--nodes", TAKES_NODES,
     [](const std::string& v, CtlOptions& o) -> const char* {
       return ParseNodeRange(v, &o.firstNode, &o.lastNode) ? nullptr
                                                           : "needs nodes A-B, 1 <= A <= B <= 247";
     }},
    {"--listen", TAKES_SERVE,
     [](const std::string& v, CtlOptions& o) -> const char* {
       if (v.empty()) return "needs ADDRESS:PORT";
       o.listen = v;
       return nullptr;
     }},
    {"--sites", TAKES_SERVE,
     [](const std::string& v, CtlOptions& o) -> const char* {
       if (v.empty()) return "needs a file name";
       o.sitesPath = v;
       return nullptr;
     }},
    {"--web-config", TAKES_SERVE,
     [](const std::string& v, CtlOptions& o) -> const char* {
       if (v.empty()) return "needs a file name";
       o.webConfigPath = v;
       return nullptr;
     }},
    {"--every", TAKES_WATCH,
     [](const std::string& v, CtlOptions& o) -> const char* {
       return ParseNumber(v, 1, CTL_MAX_WATCH_SECONDS, &o.everySeconds)
                  ? nullptr
                  : "needs seconds from 1 to 86400";
     }},
    {"--count", TAKES_WATCH,
     [](const std::string& v, CtlOptions& o) -> const char* {
       int count = 0;
       if (!ParseNumber(v, 1, 1000000000, &count)) return "needs a number of periods, 1 or more";
       o.count = count;
       return nullptr;
     }},
    {"--jsonl", TAKES_WATCH,
     [](const std::string& v, CtlOptions& o) -> const char* {
       if (v.empty()) return "needs a file name (- for standard output)";
       o.jsonlPath = v;
       return nullptr;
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

// An option whose value is a text kept as it is: a file name (never empty) or a text.
struct TextOption {
  const char* name;
  unsigned needs;
  std::string CtlOptions::*text;
  bool fileName;
};

const TextOption kTextOptions[] = {
    {"--trace", 0, &CtlOptions::tracePath, true},
    {"--svg", TAKES_SVG, &CtlOptions::svgPath, true},
    {"--output", TAKES_REPORT, &CtlOptions::outputPath, true},
    {"--as-found", TAKES_REPORT, &CtlOptions::asFoundPath, true},
    {"--as-left", TAKES_REPORT, &CtlOptions::asLeftPath, true},
    {"--technician", TAKES_REPORT, &CtlOptions::technician, false},
    {"--note", TAKES_REPORT, &CtlOptions::note, false},
    {"--session-log", TAKES_REPORT, &CtlOptions::sessionLogPath, true},
    {"--csv", TAKES_CSV, &CtlOptions::csvPath, true},
    {"--template", TAKES_TEMPLATE, &CtlOptions::templatePath, true},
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

// The arguments sorted: the options set, the words (the command and its operands) apart.
struct SortedArguments {
  bool help = false, version = false;
  std::vector<PendingCheck> commandOptions;
  std::vector<std::string> words;
};

// Sets the option of args[*i] ("--name" or "--name=value"; the value may be the next argument,
// and *i then moves on to it). The usage message when the option is unknown or its value does
// not do; empty when it is set.
std::string TakeOption(const std::vector<std::string>& args, size_t* i, CtlOptions& o,
                       SortedArguments& sorted) {
  // -o, as compilers name their output, is --output.
  const LongOptionWord w = SplitLongOption(args[*i] == "-o" ? "--output" : args[*i]);
  const ValueOption* valued = nullptr;
  const TextOption* text = nullptr;
  for (const ValueOption& v : kValueOptions) valued = w.name == v.name ? &v : valued;
  for (const TextOption& t : kTextOptions) text = w.name == t.name ? &t : text;
  if (valued || text) {
    std::string value = w.value;
    if (!w.hasValue) {
      if (*i + 1 >= args.size()) return w.name + ": needs a value";
      value = args[++*i];
    }
    if (valued) {
      if (const char* why = valued->set(value, o)) return w.name + ": " + why;
    } else {
      if (text->fileName && value.empty()) return w.name + ": needs a file name";
      o.*(text->text) = value;
    }
    const unsigned needs = valued ? valued->needs : text->needs;
    if (needs) sorted.commandOptions.push_back({w.name, needs});
    return {};
  }
  for (const FlagOption& f : kFlagOptions) {
    if (w.name != f.name) continue;
    if (w.hasValue) return w.name + ": takes no value";
    o.*(f.flag) = true;
    sorted.commandOptions.push_back({w.name, f.needs});
    return {};
  }
  return "unknown option " + w.name;
}

// Goes through the arguments: options anywhere until "--", every other word in order. The
// usage message of the first option that does not do; empty when all do.
std::string SortArguments(const std::vector<std::string>& args, CtlOptions& o,
                          SortedArguments& sorted) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      sorted.words.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      sorted.help = true;
    } else if (arg == "--version") {
      sorted.version = true;
    } else if (std::string why = TakeOption(args, &i, o, sorted); !why.empty()) {
      return why;
    }
  }
  return {};
}

ParsedCommandLine Text(CommandLineAction action, std::string text) {
  ParsedCommandLine p;
  p.action = action;
  p.text = std::move(text);
  return p;
}

// The command's operands into o: their number, the zone or on/off of the first. The usage
// message when they do not do; empty when they do.
std::string TakeOperands(const CommandDescription& c, const std::vector<std::string>& words,
                         CtlOptions& o) {
  o.operands.assign(words.begin() + 1, words.end());
  const int count = static_cast<int>(o.operands.size());
  if (count < c.minOperands) return std::string(c.name) + ": too few arguments";
  if (count > c.maxOperands) return std::string(c.name) + ": too many arguments";
  if (c.first == FirstOperand::ZONE && !ParseNumber(o.operands[0], 1, 16, &o.zone)) {
    return std::string(c.name) + ": ZONE must be a zone from 1 to 16, not \"" + o.operands[0] +
           "\"";
  }
  if (c.first == FirstOperand::ON_OFF) {
    if (o.operands[0] != "on" && o.operands[0] != "off") {
      return std::string(c.name) + ": on or off, not \"" + o.operands[0] + "\"";
    }
    o.on = o.operands[0] == "on";
  }
  return {};
}

// The command's own options and operands checked against its description, and the options
// that exclude each other. The usage message when something does not do; empty when all do.
std::string CheckCommand(const CommandDescription& c, const SortedArguments& sorted,
                         CtlOptions& o) {
  for (const PendingCheck& check : sorted.commandOptions) {
    if (!(c.options & check.needs)) return check.name + " is not an option of " + c.name;
  }
  o.command = c.name;
  if (std::string why = TakeOperands(c, sorted.words, o); !why.empty()) return why;
  if (o.json && o.chart) return "--json and --chart exclude each other";
  if ((c.options & TAKES_SERVE) && o.sitesPath.empty()) {
    return std::string(c.name) + ": needs --sites FILE";
  }
  if ((c.options & TAKES_REPORT) && o.outputPath.empty()) {
    return std::string(c.name) + ": -o REPORT.html is needed";
  }
  if ((c.options & TAKES_TEMPLATE) && o.templatePath.empty()) {
    return std::string(c.name) + ": --template TEMPLATE.toml is needed";
  }
  if (o.csvPath == "-" && o.json) return "--csv - and --json both write standard output";
  if (!o.csvPath.empty() && !o.jsonlPath.empty()) return "--csv and --jsonl exclude each other";
  if (o.svgPath == "-" && (o.json || o.chart)) {
    return std::string("--svg - and ") + (o.json ? "--json" : "--chart") +
           " both write standard output";
  }
  return {};
}

}  // namespace

std::string GeneralHelp() {
  std::string text = kSynopsis;
  text +=
      "       kvtctl --help | --version | COMMAND --help\n"
      "The KVT refrigerant gas monitor from the command line: its setup, status, logs\n"
      "and commands over the serial line, with the frames and files of kvt.\n\n";
  text += kCommonOptions;
  text += "\nCommands:\n";
  for (const CommandDescription& c : Commands()) {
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
  const CommandDescription* c = FindCommand(command);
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
  SortedArguments sorted;
  if (std::string why = SortArguments(args, o, sorted); !why.empty()) return Usage(why, nullptr);
  if (sorted.version && !sorted.help) {
    return Text(CommandLineAction::VERSION, VersionLine("kvtctl"));
  }
  if (sorted.words.empty()) {
    if (sorted.help) return Text(CommandLineAction::HELP, GeneralHelp());
    return Usage("no command given", nullptr);
  }
  const CommandDescription* c = FindCommand(sorted.words[0]);
  if (!c) return Usage("unknown command " + sorted.words[0], nullptr);
  if (sorted.help) return Text(CommandLineAction::HELP, CommandHelp(c->name));
  if (std::string why = CheckCommand(*c, sorted, o); !why.empty()) return Usage(why, c);
  ParsedCommandLine p;
  p.action = CommandLineAction::RUN;
  p.options = o;
  return p;
}
