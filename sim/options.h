// The simulated monitor's switches, shared by the kvt-sim command line and the in-process
// monitor (KVT_SIM_OPTIONS).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct SimOptions {
  bool pty = false;    // serve on a new pseudo-terminal
  std::string device;  // serve on this tty
  std::string tcp;     // serve as a TCP serial server on this [HOST:]PORT
  int node = 1;        // Modbus slave address (of the first monitor on the line)
  // The monitors on the line, by address, each with its own plant (--nodes); empty: node alone.
  std::vector<int> nodes;
  // Monitors on the line that never answer (--silent-nodes), each one of nodes.
  std::vector<int> silentNodes;
  std::string loadFile;    // setup file to start from
  uint32_t seed = 1;       // the dynamics' random sequence
  double timeScale = 1.0;  // simulated seconds per real second
  bool pacing = true;      // responses take their wire time
  bool trace = false;      // every frame in hex on standard error
  // Fault switches.
  bool silent = false;         // never answer
  bool badCrc = false;         // answer with a wrong CRC
  bool wrongFunction = false;  // answer with another function code (and a right CRC)
  long stopAfter = -1;         // answer this many requests, then no more (−1: no limit)
  bool exception = false;      // answer every request with an exception
  int noise = 0;               // noise bytes before each response
  // The share of responses, in percent, that get the faults above (silent, bad CRC, wrong
  // function, exception, noise); the others are answered as they should be.
  double failRate = 100.0;
  // The line as a 2-wire RS-485 adapter makes it: every byte received is sent back at once,
  // before the answer.
  bool echo = false;
  bool help = false;
  bool version = false;
};

inline constexpr double SIM_MAX_TIME_SCALE = 100000.0;
inline constexpr int SIM_MAX_NOISE = 4096;

// Parses switches (no program name) into options, which keeps its values for switches not
// given. false with a message for an unknown switch or a bad value.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions* options, std::string* error);

// The addresses of the monitors on the line: nodes, or node alone.
std::vector<int> LineNodes(const SimOptions& options);

// The words of an option text such as KVT_SIM_OPTIONS, split at blanks, tabs and newlines.
std::vector<std::string> SplitOptionText(std::string_view text);

// The usage text of --help.
const char* SimUsage();

}  // namespace sim
