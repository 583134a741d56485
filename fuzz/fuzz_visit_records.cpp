// libFuzzer target: kvtctl's visit page and audit templates.
#include "fuzz/harness/fuzz_target.h"
#include "fuzz/harness/visit_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AbortOnProblem("fuzz_visit_records", fuzz::RunVisitRecordsInput(data, size));
  return 0;
}
