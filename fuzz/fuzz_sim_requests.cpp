// libFuzzer target: the simulated monitor's request framing, parsing and answers.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/harness/fuzz_target.h"
#include "fuzz/harness/sim_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AbortOnProblem("fuzz_sim_requests", fuzz::RunSimInput(data, size));
  return 0;
}
