#include "sim/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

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

}  // namespace

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions* options,
                     std::string* error) {
  SimOptions o = *options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool hasValue = false;
    const size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasValue = true;
    }
    // The value of a switch that takes one: after "=" or the next word.
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    auto bad = [&](const char* what) {
      *error = name + ": " + what;
      return false;
    };
    const bool takesValue = name == "--device" || name == "--node" || name == "--load" ||
                            name == "--seed" || name == "--time-scale" || name == "--stop-after" ||
                            name == "--noise";
    if (!takesValue && hasValue) return bad("takes no value");
    if (takesValue && !takeValue()) return bad("needs a value");
    long long n = 0;
    if (name == "--pty") {
      o.pty = true;
    } else if (name == "--device") {
      if (value.empty()) return bad("needs a path");
      o.device = value;
    } else if (name == "--node") {
      if (!ParseInteger(value, 1, 247, &n)) return bad("needs a node address from 1 to 247");
      o.node = static_cast<int>(n);
    } else if (name == "--load") {
      if (value.empty()) return bad("needs a file name");
      o.loadFile = value;
    } else if (name == "--seed") {
      if (!ParseInteger(value, 0, UINT32_MAX, &n))
        return bad("needs a number from 0 to 4294967295");
      o.seed = static_cast<uint32_t>(n);
    } else if (name == "--time-scale") {
      double x = 0;
      if (!ParseReal(value, 0.0, SIM_MAX_TIME_SCALE, &x) || x <= 0.0) {
        return bad("needs a factor above 0 and at most 100000");
      }
      o.timeScale = x;
    } else if (name == "--no-pacing") {
      o.pacing = false;
    } else if (name == "--trace") {
      o.trace = true;
    } else if (name == "--silent") {
      o.silent = true;
    } else if (name == "--bad-crc") {
      o.badCrc = true;
    } else if (name == "--wrong-function") {
      o.wrongFunction = true;
    } else if (name == "--stop-after") {
      if (!ParseInteger(value, 0, 1000000000, &n)) return bad("needs a count of requests");
      o.stopAfter = static_cast<long>(n);
    } else if (name == "--exception") {
      o.exception = true;
    } else if (name == "--noise") {
      if (!ParseInteger(value, 0, SIM_MAX_NOISE, &n)) return bad("needs a count from 0 to 4096");
      o.noise = static_cast<int>(n);
    } else if (name == "--echo") {
      o.echo = true;
    } else if (name == "--help" || name == "-h") {
      o.help = true;
    } else {
      *error = "unknown switch " + name;
      return false;
    }
  }
  if (o.pty && !o.device.empty()) {
    *error = "--pty and --device exclude each other";
    return false;
  }
  *options = o;
  return true;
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
  return "Usage: kvt-sim (--pty | --device PATH) [switches]\n"
         "A simulated KVT gas monitor: a Modbus RTU slave at 19200 baud 8N1.\n"
         "\n"
         "  --pty              create a pseudo-terminal, print its path on the first line of\n"
         "                     standard output and serve there until SIGTERM or SIGINT\n"
         "  --device PATH      serve on an existing tty (set to raw 19200 8N1)\n"
         "  --node N           slave address, 1-247 (default 1)\n"
         "  --load FILE.cfg    start from a setup file (a shorter file replaces only the\n"
         "                     blocks it holds in full)\n"
         "  --seed N           seed of the plant's dynamics (default 1)\n"
         "  --time-scale X     run the plant's dynamics X times faster (default 1)\n"
         "  --no-pacing        answer at once instead of at the line's rate\n"
         "  --trace            every frame in hex on standard error\n"
         "Faults:\n"
         "  --silent           never answer\n"
         "  --bad-crc          answer with a wrong CRC\n"
         "  --wrong-function   answer with a wrong function code\n"
         "  --stop-after N     answer N requests, then no more\n"
         "  --exception        answer every request with an exception (code 4)\n"
         "  --noise N          send N noise bytes before each response\n"
         "  --echo             send every byte received back at once, before the answer, as a\n"
         "                     2-wire RS-485 adapter does\n"
         "  --help             this text\n"
         "\n"
         "The same switches (but --pty, --device and --help) can be given to the program's\n"
         "built-in simulated monitor in the environment variable KVT_SIM_OPTIONS.\n";
}

}  // namespace sim
