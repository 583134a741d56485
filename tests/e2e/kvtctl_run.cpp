#include "kvtctl_run.h"

#include <atomic>
#include <cstdio>

#include "tmux_session.h"

namespace e2e {

std::string KvtctlCommand(const std::string& dir, const std::string& args, const std::string& env) {
  return "cd " + ShellQuote(dir) +
         " && unset $(env | sed -n 's/^\\(KVT_[A-Za-z0-9_]*\\)=.*/\\1/p'); " + env + " " +
         ShellQuote(BinaryDir() + "/kvtctl") + " " + args;
}

CtlResult RunKvtctl(const std::string& dir, const std::string& args, const std::string& env) {
  CtlResult r;
  const auto start = std::chrono::steady_clock::now();
  r.status = RunStatus(KvtctlCommand(dir, args, env), &r.out, &r.err);
  r.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  return r;
}

std::string CtlSim::NextTag(const std::string& dir) {
  static std::atomic<int> count{0};
  return dir + "/.sim" + std::to_string(count++);
}

CtlSim::CtlSim(const std::string& dir, const std::string& switches, const std::string& where)
    : tag_(NextTag(dir)), sim_(tag_ + ".out", tag_ + ".trace", switches, where) {}

std::vector<Frame> CtlSim::Frames() const { return ParseTrace(ReadFile(sim_.TracePath())); }

std::string CtlSim::TraceText() const { return ReadFile(sim_.TracePath()); }

std::vector<Frame> CtlSim::Requests() const {
  std::vector<Frame> requests;
  for (Frame& f : Frames()) {
    if (f.request) requests.push_back(std::move(f));
  }
  return requests;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

std::string Hex(const std::string& bytes) {
  return Hex(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace e2e
