// libFuzzer target: the status overview drawing an arbitrary DeviceImage.
#include "fuzz/harness/fuzz_target.h"
#include "fuzz/harness/status_overview.h"
#include "tui/screen/video.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartFuzzMachine("fuzz_status_overview");
  InitVideo();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AbortOnProblem("fuzz_status_overview", fuzz::RunOverviewInput(data, size));
  return 0;
}
