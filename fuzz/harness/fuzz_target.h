// What a libFuzzer target does with a harness's verdict.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// A problem ends the run as a crash, so that libFuzzer keeps the input.
inline void AbortOnProblem(const char* target, const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "%s: %s\n", target, problem.c_str());
  std::abort();
}

}  // namespace fuzz
