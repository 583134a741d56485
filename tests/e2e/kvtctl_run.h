// kvtctl as a plain process against kvt-sim: the program run in a test's directory with its
// outputs and exit status, and a simulator of its own on a pty whose trace tells the frames.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace e2e {

struct CtlResult {
  int status = -1;  // the exit status, 128 + n when signal n ended it
  std::string out, err;
  std::chrono::milliseconds took{0};
};

// The shell command line that runs build/kvtctl in dir with args (shell words, quoted by the
// caller), none of the KVT_* variables of the test's own environment but those of env
// ("KVT_SIM_OPTIONS='--bad-crc'").
std::string KvtctlCommand(const std::string& dir, const std::string& args,
                          const std::string& env = "");
// Runs it with standard input from /dev/null and waits for its end.
CtlResult RunKvtctl(const std::string& dir, const std::string& args, const std::string& env = "");

// kvt-sim --pty --trace [switches], its files in dir; where "--tcp 0": on a free TCP port.
class CtlSim {
 public:
  explicit CtlSim(const std::string& dir, const std::string& switches = "",
                  const std::string& where = "--pty");
  bool Started() const { return !sim_.PtyPath().empty(); }
  // The pty's path or the TCP port, as --port takes it.
  const std::string& Port() const { return sim_.PtyPath(); }
  std::vector<Frame> Frames() const;
  std::vector<Frame> Requests() const;
  // The simulator's trace as it wrote it, lines of bytes it dropped too.
  std::string TraceText() const;
  void Stop() { sim_.Stop(); }
  // It stops answering (SIGSTOP), its pty still open; and answers again.
  bool Pause() { return sim_.Pause(); }
  bool Resume() { return sim_.Resume(); }

 private:
  static std::string NextTag(const std::string& dir);
  std::string tag_;
  SimProcess sim_;
};

// Two upper-case hex digits a byte, blank-separated, as the traces write them.
std::string Hex(const std::vector<uint8_t>& bytes);
std::string Hex(const std::string& bytes);

}  // namespace e2e
