// libFuzzer target: kvtctl's setup file decoder and the reports of show and diff.
#include "fuzz/harness/fuzz_target.h"
#include "fuzz/harness/setup_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AbortOnProblem("fuzz_setup_report", fuzz::RunSetupReportInput(data, size));
  return 0;
}
