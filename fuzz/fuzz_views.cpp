// libFuzzer target: the read-only views and the trend lines on an arbitrary DeviceImage.
#include "fuzz/harness/fuzz_target.h"
#include "fuzz/harness/views.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/video.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartFuzzMachine("fuzz_views");
  InitVideo();
  SelectColorScheme(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AbortOnProblem("fuzz_views", fuzz::RunViewInput(data, size));
  return 0;
}
