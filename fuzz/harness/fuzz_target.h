// What a libFuzzer target does with a harness's verdict.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hooks/headless_script.h"
#include "pc/machine.h"

namespace fuzz {

// A problem ends the run as a crash, so that libFuzzer keeps the input.
inline void AbortOnProblem(const char* target, const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "%s: %s\n", target, problem.c_str());
  std::abort();
}

// Starts the headless machine on the virtual clock that a target runs all its inputs on, or ends
// the run.
inline void StartFuzzMachine(const char* target) {
  pc::MachineOptions options;
  options.headless = true;
  options.virtualClock = true;
  std::string error;
  if (!pc::StartMachine(options, &error)) {
    std::fprintf(stderr, "%s: no machine: %s\n", target, error.c_str());
    std::abort();
  }
  // The inputs wait tens of seconds of virtual time in all, and no key ever comes.
  pc::headless::SetStarvationLimit(UINT64_MAX);
  // libFuzzer ends with exit(): the machine goes before the static objects it uses.
  std::atexit(pc::StopMachine);
}

}  // namespace fuzz
