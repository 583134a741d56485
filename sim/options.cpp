#include "sim/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "command_line/long_option.h"

namespace sim {
namespace {

bool ParseInteger(const std::string& text, long long min, long long max, long long* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *value = v;
  return true;
}

bool ParseReal(const std::string& text, double min, double max, double* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < min || v > max) return false;
  *value = v;
  return true;
}

// The switches without a value: each sets its option.
struct FlagSwitch {
  const char* name;
  bool SimOptions::*option;
  bool value;
};

const FlagSwitch kFlagSwitches[] = {
    {"--pty", &SimOptions::pty, true},
    {"--no-pacing", &SimOptions::pacing, false},
    {"--trace", &SimOptions::trace, true},
    {"--silent", &SimOptions::silent, true},
    {"--bad-crc", &SimOptions::badCrc, true},
    {"--wrong-function", &SimOptions::wrongFunction, true},
    {"--exception", &SimOptions::exception, true},
    {"--echo", &SimOptions::echo, true},
    {"--help", &SimOptions::help, true},
    {"-h", &SimOptions::help, true},
    {"--version", &SimOptions::version, true},
};

// The switches with a value: each sets its option from the value, or says why the value does
// not do.
const char* SetDevice(const std::string& value, SimOptions& o) {
  if (value.empty()) return "needs a path";
  o.device = value;
  return nullptr;
}

const char* SetNode(const std::string& value, SimOptions& o) {
  long long n = 0;
  if (!ParseInteger(value, 1, 247, &n)) return "needs a node address from 1 to 247";
  o.node = static_cast<int>(n);
  o.nodes.clear();
  return nullptr;
}

constexpr char kNodeListNeeded[] =
    "needs a list of node addresses from 1 to 247, each once (1-8, 1,3,5)";

// "1-8", "1,3,5", "1-4,9": addresses 1-247, each once; false (and *nodes as it was) when the
// text is no such list.
bool ParseNodeList(const std::string& text, std::vector<int>* nodes) {
  std::vector<int> list;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    const size_t dash = item.find('-');
    long long first = 0, last = 0;
    if (!ParseInteger(item.substr(0, dash), 1, 247, &first)) return false;
    last = first;
    if (dash != std::string::npos && !ParseInteger(item.substr(dash + 1), first, 247, &last)) {
      return false;
    }
    for (long long n = first; n <= last; ++n) {
      if (std::find(list.begin(), list.end(), n) != list.end()) return false;
      list.push_back(static_cast<int>(n));
    }
    at = comma + 1;
  }
  *nodes = std::move(list);
  return true;
}

const char* SetNodes(const std::string& value, SimOptions& o) {
  if (!ParseNodeList(value, &o.nodes)) return kNodeListNeeded;
  o.node = o.nodes.front();
  return nullptr;
}

const char* SetSilentNodes(const std::string& value, SimOptions& o) {
  return ParseNodeList(value, &o.silentNodes) ? nullptr : kNodeListNeeded;
}

const char* SetTcp(const std::string& value, SimOptions& o) {
  const size_t colon = value.rfind(':');
  const std::string port = colon == std::string::npos ? value : value.substr(colon + 1);
  long long n = 0;
  if (!ParseInteger(port, 0, 65535, &n)) return "needs [HOST:]PORT, a port from 0 to 65535";
  if (colon != std::string::npos && colon == 0) return "needs a host before the colon";
  o.tcp = value;
  return nullptr;
}

const char* SetLoadFile(const std::string& value, SimOptions& o) {
  if (value.empty()) return "needs a file name";
  o.loadFile = value;
  return nullptr;
}

const char* SetSeed(const std::string& value, SimOptions& o) {
  long long n = 0;
  if (!ParseInteger(value, 0, UINT32_MAX, &n)) return "needs a number from 0 to 4294967295";
  o.seed = static_cast<uint32_t>(n);
  return nullptr;
}

const char* SetTimeScale(const std::string& value, SimOptions& o) {
  double x = 0;
  if (!ParseReal(value, 0.0, SIM_MAX_TIME_SCALE, &x) || x <= 0.0) {
    return "needs a factor above 0 and at most 100000";
  }
  o.timeScale = x;
  return nullptr;
}

const char* SetStopAfter(const std::string& value, SimOptions& o) {
  long long n = 0;
  if (!ParseInteger(value, 0, 1000000000, &n)) return "needs a count of requests";
  o.stopAfter = static_cast<long>(n);
  return nullptr;
}

const char* SetNoise(const std::string& value, SimOptions& o) {
  long long n = 0;
  if (!ParseInteger(value, 0, SIM_MAX_NOISE, &n)) return "needs a count from 0 to 4096";
  o.noise = static_cast<int>(n);
  return nullptr;
}

const char* SetFailRate(const std::string& value, SimOptions& o) {
  double x = 0;
  if (!ParseReal(value, 0.0, 100.0, &x)) return "needs a percentage from 0 to 100";
  o.failRate = x;
  return nullptr;
}

struct ValueSwitch {
  const char* name;
  const char* (*set)(const std::string& value, SimOptions& o);
};

const ValueSwitch kValueSwitches[] = {
    {"--device", SetDevice},
    {"--node", SetNode},
    {"--nodes", SetNodes},
    {"--silent-nodes", SetSilentNodes},
    {"--tcp", SetTcp},
    {"--load", SetLoadFile},
    {"--seed", SetSeed},
    {"--time-scale", SetTimeScale},
    {"--stop-after", SetStopAfter},
    {"--noise", SetNoise},
    {"--fail-rate", SetFailRate},
};

template <typename Switch, size_t N>
const Switch* FindSwitch(const Switch (&table)[N], const std::string& name) {
  for (const Switch& entry : table) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// Applies the switch that starts at args[*i], taking its value from the next word when it needs
// one and has none after "="; *i is then the last word taken.
bool TakeSwitch(const std::vector<std::string>& args, size_t* i, SimOptions& o,
                std::string* error) {
  LongOptionWord w = SplitLongOption(args[*i]);
  const ValueSwitch* valued = FindSwitch(kValueSwitches, w.name);
  const char* why = nullptr;
  if (!valued && w.hasValue) {
    why = "takes no value";
  } else if (valued) {
    if (w.hasValue || *i + 1 < args.size()) {
      if (!w.hasValue) w.value = args[++*i];
      why = valued->set(w.value, o);
    } else {
      why = "needs a value";
    }
  } else if (const FlagSwitch* flag = FindSwitch(kFlagSwitches, w.name)) {
    o.*(flag->option) = flag->value;
  } else {
    *error = "unknown switch " + w.name;
    return false;
  }
  if (why) *error = w.name + ": " + why;
  return why == nullptr;
}

}  // namespace

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions* options,
                     std::string* error) {
  SimOptions o = *options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!TakeSwitch(args, &i, o, error)) return false;
  }
  if (o.pty + !o.device.empty() + !o.tcp.empty() > 1) {
    *error = "--pty, --device and --tcp exclude each other";
    return false;
  }
  const std::vector<int> nodes = LineNodes(o);
  for (int silent : o.silentNodes) {
    if (std::find(nodes.begin(), nodes.end(), silent) == nodes.end()) {
      *error = "--silent-nodes: node " + std::to_string(silent) + " is not on the line (--nodes)";
      return false;
    }
  }
  const bool anyFault = o.silent || o.badCrc || o.wrongFunction || o.exception || o.noise > 0;
  if (o.failRate < 100.0 && !anyFault) {
    *error =
        "--fail-rate needs a fault to apply: --silent, --bad-crc, --wrong-function, "
        "--exception or --noise";
    return false;
  }
  *options = o;
  return true;
}

std::vector<int> LineNodes(const SimOptions& options) {
  return options.nodes.empty() ? std::vector<int>{options.node} : options.nodes;
}

std::vector<std::string> SplitOptionText(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

const char* SimUsage() {
  return "Usage: kvt-sim (--pty | --device PATH | --tcp [HOST:]PORT) [switches]\n"
         "A simulated KVT gas monitor: a Modbus RTU slave at 19200 baud 8N1.\n"
         "\n"
         "  --pty              create a pseudo-terminal, print its path on the first line of\n"
         "                     standard output and serve there until SIGTERM or SIGINT\n"
         "  --device PATH      serve on an existing tty (set to raw 19200 8N1)\n"
         "  --tcp [HOST:]PORT  serve as a TCP serial server does, on HOST (default\n"
         "                     127.0.0.1) and PORT (0: a free one); print the port as\n"
         "                     tcp:HOST:PORT on the first line of standard output. One\n"
         "                     connection at a time: a new one takes over the line\n"
         "  --node N           slave address, 1-247 (default 1)\n"
         "  --nodes LIST       several monitors on the line (1-8, 1,3,5), each with its\n"
         "                     address and its own plant (seeded from --seed and its place\n"
         "                     in the list), answering its own address only\n"
         "  --silent-nodes LIST  monitors of the line that never answer\n"
         "  --load FILE.cfg    start from a setup file (a regular file of 1870 bytes)\n"
         "  --seed N           seed of the plant's dynamics (default 1)\n"
         "  --time-scale X     run the plant's dynamics X times faster (default 1)\n"
         "  --no-pacing        answer at once instead of at the line's rate\n"
         "  --trace            every frame in hex on standard error: a request at its last\n"
         "                     byte, an answer at the time its last byte is sent, with the\n"
         "                     node that took it\n"
         "Faults:\n"
         "  --silent           never answer\n"
         "  --bad-crc          answer with a wrong CRC\n"
         "  --wrong-function   answer with a wrong function code\n"
         "  --stop-after N     answer N requests, then no more\n"
         "  --exception        answer every request with an exception (code 4)\n"
         "  --noise N          send N noise bytes before each response\n"
         "  --fail-rate P      give the faults above (but --stop-after) to P percent of\n"
         "                     the responses, chosen at random under --seed; the others\n"
         "                     are answered (default 100)\n"
         "  --echo             send every byte received back at once, before the answer, as a\n"
         "                     2-wire RS-485 adapter does\n"
         "  --help             this text\n"
         "  --version          the version and the source revision\n"
         "\n"
         "The same switches (but --pty, --device, --tcp, --help and --version) can be given to\n"
         "the program's built-in simulated monitor in the environment variable KVT_SIM_OPTIONS.\n";
}

}  // namespace sim
